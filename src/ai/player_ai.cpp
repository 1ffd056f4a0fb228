#include "simulation/player.h"

namespace twd {

// The computer director decides here; until it does, it only waits its gap.
void Player::AI() {
    cpu_next = cpu_gap;
}

}  // namespace twd
