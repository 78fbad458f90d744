/*
 * Runs the managed cases for the notice scene and for the scene announcing a character, and passes
 * each when RunGameCase returns an empty string; any other text is the list of failures and is
 * printed by the comparison. Both suite names are aliases of one fixture type built on
 * EnsureNoticeScene, so they share the room suite's set-up, the notice movie and the calls for
 * resources and particle states.
 */
#include <gtest/gtest.h>

#include <string>

#include "managed/game/tests/GameTestRuntime.h"
#include "managed/game/tests/fixtures/SceneCase.h"
#include "managed/game/tests/notice/NoticeHost.h"
#include "managed/game/tests/room/RoomHost.h"

namespace
{
using NoticeCase = SceneCase<EnsureNoticeScene>;

using NoticeScene = NoticeCase;
using GetNoticeScene = NoticeCase;
}

// The two strings name a managed class and method and are resolved at run time, so renaming a
// managed case compiles here without complaint.
TEST_F(NoticeScene, RowOfTheRoomIsCentred) { EXPECT_EQ(RunGameCase("NoticeCases", "RowOfTheRoomIsCentred"), ""); }
TEST_F(NoticeScene, RoomAtlasReplacesTheScenesWhenThere) { EXPECT_EQ(RunGameCase("NoticeCases", "RoomAtlasReplacesTheScenesWhenThere"), ""); }
TEST_F(NoticeScene, OneTapReachesTheAreaOnce) { EXPECT_EQ(RunGameCase("NoticeCases", "OneTapReachesTheAreaOnce"), ""); }
TEST_F(NoticeScene, BeginTapOpensTheRoomDialogOnce) { EXPECT_EQ(RunGameCase("NoticeCases", "BeginTapOpensTheRoomDialogOnce"), ""); }
TEST_F(NoticeScene, CardZoomsThenItsMarkBlinks) { EXPECT_EQ(RunGameCase("NoticeCases", "CardZoomsThenItsMarkBlinks"), ""); }
TEST_F(NoticeScene, GoingOnJinglesByRoomAndContinuesOnce) { EXPECT_EQ(RunGameCase("NoticeCases", "GoingOnJinglesByRoomAndContinuesOnce"), ""); }
TEST_F(NoticeScene, LastRoomBringsTheFinaleOnce) { EXPECT_EQ(RunGameCase("NoticeCases", "LastRoomBringsTheFinaleOnce"), ""); }
TEST_F(NoticeScene, FinaleModeFromTheStart) { EXPECT_EQ(RunGameCase("NoticeCases", "FinaleModeFromTheStart"), ""); }
TEST_F(NoticeScene, ParadeShakesThenEveryCharacterFliesOff) { EXPECT_EQ(RunGameCase("NoticeCases", "ParadeShakesThenEveryCharacterFliesOff"), ""); }

// The fixture is the same as above; what changes is the managed class, GetNoticeCases instead of
// NoticeCases.
TEST_F(GetNoticeScene, DrawsOnlyRoomsOneToEight) { EXPECT_EQ(RunGameCase("GetNoticeCases", "DrawsOnlyRoomsOneToEight"), ""); }
TEST_F(GetNoticeScene, SequenceOfARareAndACommonCharacter) { EXPECT_EQ(RunGameCase("GetNoticeCases", "SequenceOfARareAndACommonCharacter"), ""); }
TEST_F(GetNoticeScene, ReturnButtonActsOnItsFirstTapOnly) { EXPECT_EQ(RunGameCase("GetNoticeCases", "ReturnButtonActsOnItsFirstTapOnly"), ""); }
