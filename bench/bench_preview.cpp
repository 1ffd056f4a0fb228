// The picture beside a save slot: read from the document and laid out as interface nodes.
// Goal: a 40 × 40 map, fully discovered, under 2 ms.
#include <benchmark/benchmark.h>

#include "generation/generator.h"
#include "persistence/map_preview.h"
#include "platform/scene.h"
#include "world/coord.h"
#include "world/map.h"

namespace {

using namespace twd;

void BM_Preview40x40(benchmark::State& _state) {
    Random rng(1);
    MapExport doc;
    MapGenerator(doc, rng).Generate(40, 40, 4);
    doc.width = doc.height = 40;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 40; ++y) doc.data_discovered.push_back(Coord::Key(x, y));
    Scene scene;
    Node* frame = scene.root().AddChild("Preview");
    for (auto _ : _state) {
        MapPreview p = MapPreview::Of(doc);
        MapPreview::Draw(p, *frame, 5.0f);
        benchmark::DoNotOptimize(frame->children().size());
    }
}
BENCHMARK(BM_Preview40x40)->Unit(benchmark::kMicrosecond);

}  // namespace
