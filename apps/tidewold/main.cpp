#include <cstdio>

#include "platform/random.h"

int main(int argc, char** argv) {
    twd::Random::SeedSharedFromArgs(argc, argv);
    std::puts("Tidewold " TIDEWOLD_VERSION ": the game window arrives with the application shell.");
    return 0;
}
