#include "ai/knight_ai.h"

namespace twd {

void KnightAI_SettleTarget::ScoreCheck() {}

void KnightAI::Think() {}

void KnightAI::TargetCallback(const std::shared_ptr<KnightAI_Target>&, bool) {}

void KnightAI::SearchesRearm() {
    stronghold_search = true;
    village_search = true;
}

}  // namespace twd
