#include "campaign/tutorial.h"
#include "campaign/tutorial_rules.h"
#include "campaign/tutorial_view.h"

namespace twd {

using namespace lesson;

void Tutorial::Mission49(Match&, int) {}

void Tutorial::Mission50(Match&, int) {}

void Tutorial::Mission51(Match&, int) {}

}  // namespace twd
