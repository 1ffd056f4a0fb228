#include "campaign/tutorial.h"
#include "campaign/tutorial_rules.h"
#include "campaign/tutorial_view.h"

namespace twd {

using namespace lesson;

void Tutorial::Mission25(Match&, int) {}

void Tutorial::Mission26(Match&, int) {}

void Tutorial::Mission31(Match&, int) {}

}  // namespace twd
