#include <gtest/gtest.h>

#include <cstdlib>

#include "campaign/tutorial.h"
#include "campaign/tutorial_view.h"
#include "persistence/document.h"
#include "persistence/load_support.h"
#include "persistence/match_writer.h"
#include "platform/files.h"
#include "simulation/knight.h"
#include "simulation/player.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {
namespace {

// The quest's lesson, run by the headless match's loop against a view nobody sees.
struct LessonShell : test::RecordingShell {
    NullTutorialView view;
    twd::Tutorial script{view};
    void Tutorial(Match& _m) override { script.Run(_m); }
};

std::unique_ptr<test::RecordedHeadless> LoadText(const std::string& _text, LessonShell& _shell) {
    auto h = load_test::NewMatch();
    std::string why;
    EXPECT_TRUE(h->Load(load_test::ReadText(_text), "quest-03", LoadOptions{}, &why)) << why;
    h->match->ctx.shell = &_shell;
    return h;
}

// A saved quest 3 comes back at the lesson step it stood at, and that step's condition
// (the chest on 9:10 collected) moves the lesson on in the loaded match.
TEST(QuestSave, QuestThreeResumesItsLessonAfterASaveAndLoad) {
    const char* assets = std::getenv("TIDEWOLD_ASSETS");
    ASSERT_NE(assets, nullptr);
    auto text = Files::ReadText(std::string(assets) + "/maps/quest-03.map");
    ASSERT_TRUE(text);
    LessonShell first;
    auto h = LoadText(*text, first);
    ASSERT_EQ(h->match->tutorial_no(), 3);
    h->match->tutorial_step = 13;
    h->Step(30);
    EXPECT_EQ(h->match->tutorial_step, 13) << "the chest still lies on 9:10";
    const std::string saved = Document::Write(MatchWriter::Record(*h->match, h->view, "date"));

    LessonShell second;
    auto again = LoadText(saved, second);
    Match& m = *again->match;
    EXPECT_EQ(m.tutorial_step, 13);
    Player* me = m.local_player;
    ASSERT_TRUE(me && !me->knights.empty());
    GameTile* chest = m.map->TileGet(9, 10);
    ASSERT_TRUE(chest && chest->collectable);
    ASSERT_TRUE(me->knights[0]->SetTarget(chest->coord));
    for (int i = 0; i < 60 * 30 && m.tutorial_step < 15; ++i) again->Step();
    EXPECT_EQ(chest->collectable, nullptr);
    EXPECT_EQ(m.tutorial_step, 15);
    EXPECT_EQ(second.view.code, "quest_209");
    EXPECT_TRUE(second.view.ok);
}

}  // namespace
}  // namespace twd
