#include "campaign/tutorial.h"
#include "campaign/tutorial_rules.h"
#include "campaign/tutorial_view.h"

namespace twd {

using namespace lesson;

void Tutorial::Mission4(Match&, int) {}

}  // namespace twd
