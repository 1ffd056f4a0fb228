#pragma once
#include "drawing/map_drawing.h"
#include "fog/fog_of_war.h"

namespace twd {

// The match as a window shows it: the map drawing with the fog of war over it, answering
// the whole drawing seam of the match. Make it first, hand it to the context, then Attach.
class MatchDrawing : public MapDrawing {
public:
    FogOfWar fog;

    explicit MatchDrawing(Match* _match = nullptr) : MapDrawing(_match), fog(_match) {}
    void Attach(Match* _match) {
        MapDrawing::Attach(_match);
        fog.Attach(_match);
    }

    void FogPaint(GameTile* _tile) override { fog.FogPaint(_tile); }
    void FogCheck(GameTile* _tile) override { fog.FogCheck(_tile); }
    void FogSet(GameTile* _tile, bool _state) override { fog.FogSet(_tile, _state); }
    void FogUpdate(GameTile* _tile) override { fog.FogUpdate(_tile); }
    void KnightFogUpdate(Knight* _k, GameTile* _ahead) override { fog.KnightFogUpdate(_k, _ahead); }
    void CastleFogUpdate(Castle* _c) override { fog.CastleFogUpdate(_c); }
    void VisibilityCheck(MapObject* _o) override { fog.VisibilityCheck(_o); }
    void VisibilityUpdate(MapObject* _o, bool _animate) override { fog.VisibilityUpdate(_o, _animate); }
};

}  // namespace twd
