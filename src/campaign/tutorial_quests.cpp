#include "campaign/tutorial.h"
#include "campaign/tutorial_rules.h"
#include "campaign/tutorial_view.h"

namespace twd {

using namespace lesson;

void Tutorial::Mission2(Match&, int) {}

void Tutorial::Mission3(Match&, int) {}

}  // namespace twd
