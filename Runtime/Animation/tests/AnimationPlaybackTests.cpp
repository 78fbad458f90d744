/*
 * Plays clips on small object hierarchies and checks the resulting poses, events, queues and
 * bindings. A test builds clips, attaches them to an Animation, starts or configures its states
 * and then either steps the clock with Frame or applies the current pose with Sample. Within an
 * update, states advance and fire their events, bindings are resolved, and the weighted result is
 * written to transforms, fields or material properties. Event handlers run in the middle of that
 * work, so several tests change, disable or destroy the Animation from inside one. Objects made in
 * a loop are mostly destroyed at the end of each pass, so that one case can't affect the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Animation/tests/AnimationTestSupport.h"

namespace
{
// With the default length and end, x equals the playing time in seconds, so an expected position
// in the tests can be read directly as a time.
class AnimationPlayback : public AnimationTest
{
protected:
    // A clip moving the root's x from 0 to `end` over `length` seconds.
    AnimationClip& MoveClip(const std::string& name, float length = 2.0F, float end = 2.0F, int wrap = kWrapClamp)
    {
        // The empty path binds the curve to the object that carries the Animation. Wrap mode is
        // set on the clip, before a state is made from it.
        AnimationClip& clip = NewClip(name);
        AddPositionCurve(clip, "", VectorLine({{0.0F, Vector3f(0, 0, 0)}, {length, Vector3f(end, 0, 0)}}));
        clip.SetWrapMode(wrap);
        return clip;
    }
    // Reads the local position, which is the value the curves write, so a parent's movement
    // doesn't affect the result.
    float X(GameObject& go) { return go.GetTransform().GetLocalPosition().x; }
};

} // namespace

// ---- States: stop, fade and wrap ----

TEST_F(AnimationPlayback, ClampStopsAtTheEndAndLandsOnTheLastKey)
{
    GameObject& go = NewGameObject("walker");
    Animation& animation = AddAnimation(go, {&MoveClip("walk")});
    ASSERT_TRUE(animation.PlayByName("walk", kPlayStopSameLayer));
    // The clip is 2 seconds long, so this is halfway and x is 1. The next step takes the time to
    // 2.5, past the end.
    Frame(1.0);
    EXPECT_NEAR(X(go), 1.0F, 1e-5F);
    Frame(1.5);  // past the end: stops in this update, sampled once more at the end pose
    AnimationState& state = *animation.FindStateByName("walk");
    EXPECT_FALSE(state.GetEnabled());
    // Stopping rewinds the state's time to 0, but the object keeps the end pose. A rewind before
    // the last sample would have put x back to 0.
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_NEAR(X(go), 2.0F, 1e-5F);
    EXPECT_FALSE(animation.IsPlaying());
}

TEST_F(AnimationPlayback, FadeOutStartsBeforeTheEnd)
{
    GameObject& go = NewGameObject("walker");
    Animation& animation = AddAnimation(go, {&MoveClip("walk")});
    animation.PlayByName("walk", 0);
    AnimationState& state = *animation.FindStateByName("walk");
    // With a clip of 2 seconds and a fade of 0.3, the fade-out begins at 1.7. At 1.6 nothing
    // happens yet.
    state.SetFadeLength(0.3F);
    Frame(1.6);
    EXPECT_FALSE(state.IsFading());
    Frame(0.2);  // time 1.8 passes 1.7: fading out, weight 1 - 0.1 / 0.3 - then the step of 0.2
    EXPECT_TRUE(state.IsFading());
    EXPECT_TRUE(state.GetEnabled());
    // This is long enough to finish the fade, and reaching weight 0 also disables the state.
    Frame(0.3);
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0F);
}

TEST_F(AnimationPlayback, ClampForeverKeepsPlaying)
{
    GameObject& go = NewGameObject("walker");
    Animation& animation = AddAnimation(go, {&MoveClip("walk", 2.0F, 2.0F, kWrapClampForever)});
    animation.PlayByName("walk", 0);
    for (int i = 0; i < 5; ++i)
        Frame(1.0);
    // The state's own time runs on to 5 while the wrapped time stays at the clip's end, 2. This
    // mode has no automatic stop, so the state stays enabled.
    AnimationState& state = *animation.FindStateByName("walk");
    EXPECT_TRUE(state.GetEnabled());
    EXPECT_NEAR(state.GetTime(), 5.0, 1e-9);
    EXPECT_EQ(state.GetWrappedTime(), 2.0F);
}

TEST_F(AnimationPlayback, FasterFadeToTheSameTargetIsKept)
{
    AnimationState state;
    state.SetSpeed(0.0F);  // no clip: keep the time (and the automatic stop) out of it
    // Both fades aim for weight 1. Had the second replaced the first, the step of 0.05 would add
    // only 0.05; at speed 10 it adds 0.5.
    state.StartFade(1.0F, 0.1F, false);   // speed 10
    state.StartFade(1.0F, 1.0F, false);   // slower, same target: kept
    // The state is updated directly and not through its owner's frame, so it must be enabled by
    // hand and given an Animation to pass along.
    state.SetEnabled(true);
    bool gone = false;
    GameObject& go = NewGameObject("x");
    Animation& owner = AddAnimation(go, {});
    state.UpdateTime(state.GetLastUpdateTime() + 0.05, owner, gone);
    EXPECT_NEAR(state.GetWeight(), 0.5F, 1e-4F);
}

// ---- Events ----

TEST_F(AnimationPlayback, EventsFireInOrderAcrossLoops)
{
    // For repeat, the times reached are 0.5, 1.5, 2.5, 3.5 and 4.5. The third step crosses the end
    // at 2 and enters the next loop, so it fires "end" and then "start". For ping-pong, the steps
    // reach 1.5, 2.5 and 3.0. The last mirrors to 1.0, so landing exactly on an event is enough to
    // fire it.
    struct Case
    {
        int wrap;
        float speed;
        std::vector<double> steps;
        std::vector<std::string> expected;
    } cases[] = {
        // Repeat: the end event once per loop before the wrap, the start event after every wrap.
        {kWrapRepeat, 1.0F, {0.5, 1.0, 1.0, 1.0, 1.0}, {"start", "mid", "end", "start", "mid", "end", "start"}},
        // Backwards from the start: down from the end after the wrap.
        {kWrapRepeat, -1.0F, {0.5, 1.0}, {"start", "end", "mid"}},
        // Ping-pong turns at the end: the end event fires once, then the inner ones backwards.
        {kWrapPingPong, 1.0F, {1.5, 1.0, 0.5}, {"start", "mid", "end", "mid"}},
        // Once: events up to the end, then nothing more.
        {kWrapDefault, 1.0F, {1.0, 1.5, 1.0}, {"start", "mid", "end"}},
    };
    for (const Case& c : cases)
    {
        // A new object, clip and log for each row keep events of an earlier row out of the
        // comparison.
        GameObject& go = NewGameObject("e");
        AnimationClip& clip = MoveClip("clip", 2.0F, 2.0F, c.wrap);
        AddEvent(clip, 0.0F, "start");
        AddEvent(clip, 1.0F, "mid");
        AddEvent(clip, 2.0F, "end");
        Animation& animation = AddAnimation(go, {&clip});
        EventLog log;
        log.Install();
        animation.PlayByName("clip", 0);
        // Negative speed starts at time 0, so the event there fires first. The first step then
        // wraps to 1.5, passing "end", and the second goes down to 0.5, passing "mid".
        animation.FindStateByName("clip")->SetSpeed(c.speed);
        for (double step : c.steps)
            Frame(step);
        EXPECT_EQ(log.fired, c.expected) << "wrap " << c.wrap << " speed " << c.speed;
        EventLog::Uninstall();
        DestroyObjectWithComponents(&go);
    }
}

TEST_F(AnimationPlayback, HandlersThatSetTimeOrSpeedStopTheStep)
{
    GameObject& go = NewGameObject("e");
    // The clip is longer than the steps taken here, so neither an end nor a wrap can interfere
    // with the event order.
    AnimationClip& clip = MoveClip("clip", 4.0F, 4.0F, kWrapClampForever);
    AddEvent(clip, 1.0F, "one");
    AddEvent(clip, 2.0F, "two");
    AddEvent(clip, 3.0F, "three");
    Animation& animation = AddAnimation(go, {&clip});
    AnimationState& state = *animation.FindStateByName("clip");
    EventLog log;
    log.onEvent = [&](AnimationEvent& event, AnimationState* sender, Component&) {
        EXPECT_EQ(sender, &state);
        // Changing the time inside a handler ends the step: the rest of the 3.5 seconds is
        // dropped, "two" and "three" don't fire, and the state stays at exactly 0.5.
        if (event.functionName == "one")
            sender->SetTime(0.5F);
    };
    log.Install();
    animation.PlayByName("clip", 0);
    Frame(3.5);
    EXPECT_EQ(log.fired, std::vector<std::string>({"one"}));
    EXPECT_EQ(state.GetWrappedTime(), 0.5F);

    // Speed 0 holds the state on the event; a later speed resumes with the neighbour.
    log.fired.clear();
    // The handler is replaced in the log that is already installed. From 0.5 the next step would
    // reach 3.5, but stopping at "two" leaves the state at 2.0 and "three" unfired.
    log.onEvent = [&](AnimationEvent& event, AnimationState* sender, Component&) {
        if (event.functionName == "two")
            sender->SetSpeed(0.0F);
    };
    Frame(3.0);
    EXPECT_EQ(log.fired, std::vector<std::string>({"one", "two"}));
    EXPECT_EQ(state.GetWrappedTime(), 2.0F);
    EXPECT_EQ(state.GetEventCursorState(), AnimationState::kCursorHaltedOnEvent);
    // With speed 0 the time doesn't move, and the event the state rests on must not fire again.
    Frame(1.0);
    EXPECT_EQ(state.GetWrappedTime(), 2.0F);
    log.onEvent = nullptr;
    // Going backwards from 2.0 to 0.5 passes "one". "two" isn't repeated, although the state
    // starts right on it, because the cursor remembers that it has fired.
    state.SetSpeed(-1.0F);
    Frame(1.5);
    EXPECT_EQ(log.fired, std::vector<std::string>({"one", "two", "one"}));
}

TEST_F(AnimationPlayback, HandlersThatDestroyTheirAnimationEndTheUpdate)
{
    // Destroying the component leaves its object alive, while destroying the object takes the
    // component with it. The update has to cope with both while it is still inside the event call.
    struct Case
    {
        const char* what;
        std::function<void(Animation&, GameObject&)> destroy;
    } cases[] = {
        {"component", [](Animation& a, GameObject&) { DestroyObjectWithComponents(&a); }},
        {"game object", [](Animation&, GameObject& go) { DestroyObjectWithComponents(&go); }},
    };
    for (const Case& c : cases)
    {
        GameObject& go = NewGameObject("doomed");
        AnimationClip& clip = MoveClip("clip", 2.0F, 2.0F, kWrapRepeat);
        AddEvent(clip, 0.5F, "first");
        // Both events lie within the single step of 1.0, so an update that went on after the
        // destruction would fire this one too.
        AddEvent(clip, 0.6F, "second");
        Animation& animation = AddAnimation(go, {&clip});
        // A second Animation shows that the manager goes on to the others after one of them
        // disappears during its walk.
        GameObject& other = NewGameObject("other");
        Animation& survivor = AddAnimation(other, {&MoveClip("move")});
        survivor.PlayByName("move", 0);
        EventLog log;
        log.onEvent = [&](AnimationEvent& event, AnimationState*, Component&) {
            if (event.functionName == "first")
                c.destroy(animation, go);
        };
        log.Install();
        animation.PlayByName("clip", 0);
        Frame(1.0);
        EXPECT_EQ(log.fired, std::vector<std::string>({"first"})) << c.what;
        EXPECT_NEAR(X(other), 1.0F, 1e-5F) << c.what;
        // One more frame shows that the destroyed Animation is no longer visited and the survivor
        // still advances normally.
        Frame(0.5);
        EXPECT_NEAR(X(other), 1.5F, 1e-5F) << c.what;
        EventLog::Uninstall();
    }
}

// ---- The component: playing, queueing, layers ----

TEST_F(AnimationPlayback, PlayModesAndLayers)
{
    GameObject& go = NewGameObject("p");
    Animation& animation = AddAnimation(go, {&MoveClip("a"), &MoveClip("b"), &MoveClip("c")});
    AnimationState& a = *animation.FindStateByName("a");
    AnimationState& b = *animation.FindStateByName("b");
    AnimationState& c = *animation.FindStateByName("c");
    // Moved before anything plays, because stopping by layer looks at the layer at the time of the
    // call. The other two states share the default layer.
    c.SetLayer(1);
    animation.PlayByName("c", 0);
    animation.PlayByName("a", 0);
    Frame(0.5);
    // Mode 0 stops only the states of the same layer: "a" gives way at once, and the new state
    // starts from time 0 with full weight.
    animation.PlayByName("b", 0);
    EXPECT_TRUE(b.GetEnabled());
    EXPECT_EQ(b.GetTime(), 0.0);
    EXPECT_EQ(b.GetWeight(), 1.0F);
    EXPECT_FALSE(a.GetEnabled());
    EXPECT_TRUE(c.GetEnabled());  // another layer

    // Queueing only records the request. The later play that stops everything also throws the
    // queue away, so this request can't start afterwards.
    animation.PlayByName("a", kPlayQueued);
    EXPECT_EQ(animation.GetQueuedPlays().size(), 1u);
    animation.PlayByName("a", kPlayStopAll);
    EXPECT_TRUE(animation.GetQueuedPlays().empty());
    EXPECT_FALSE(b.GetEnabled());
    EXPECT_FALSE(c.GetEnabled());

    // An unknown name is reported in the log and doesn't stop the program.
    animation.PlayByName("missing", 0);
    EXPECT_TRUE(m_Log.Contains("The animation state missing could not be played because it couldn't be found!"));
}

TEST_F(AnimationPlayback, QueuedPlayStartsWhenItsLayerEnds)
{
    GameObject& go = NewGameObject("q");
    Animation& animation = AddAnimation(go, {&MoveClip("a", 1.0F, 1.0F), &MoveClip("b", 1.0F, 5.0F)});
    animation.PlayByName("a", 0);
    animation.PlayByName("b", kPlayQueued);
    // At 0.5 the first clip of 1 second is still running, so the queued one waits. The next step
    // takes the time to 1.1, which frees the layer.
    Frame(0.5);
    EXPECT_TRUE(animation.IsPlayingByName("a"));
    EXPECT_FALSE(animation.IsPlayingByName("b"));
    Frame(0.6);  // a ends: the copy starts in this update
    EXPECT_TRUE(animation.IsPlayingByName("b"));
    // A queued play runs in a separate state with its own name. It keeps the original name as its
    // parent, which is how asking for "b" also finds the copy.
    AnimationState* copy = animation.FindStateByName("b - Queued Clone");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParentName(), "b");
    Frame(2.0);  // the copy stops and is destroyed by the next update
    Frame(0.1);
    EXPECT_EQ(animation.FindStateByName("b - Queued Clone"), nullptr);

    // A looping state in the layer keeps the queued play waiting.
    Animation& looping = AddAnimation(NewGameObject("l"), {&MoveClip("loop", 1.0F, 1.0F, kWrapRepeat), &MoveClip("next")});
    looping.PlayByName("loop", 0);
    looping.PlayByName("next", kPlayQueued);
    // A repeating state never ends by itself, so even after four loops the layer isn't free.
    for (int i = 0; i < 4; ++i)
        Frame(1.0);
    EXPECT_FALSE(looping.IsPlayingByName("next"));
}

TEST_F(AnimationPlayback, DefaultClipAndAutomaticPlay)
{
    // The object is created inactive, so the setup below is complete before Activate triggers the
    // automatic play.
    GameObject& go = NewGameObject("d", false);
    AnimationClip& idle = MoveClip("idle");
    Animation& animation = AddAnimation(go, {&idle, &idle}, &idle);
    // The default clip is in the list already, so it adds no third state.
    EXPECT_EQ(animation.GetStateCount(), 2);  // listed twice: two states of one name
    animation.SetPlayAutomatically(true);
    go.Activate();
    EXPECT_TRUE(animation.FindStateByName("idle")->GetEnabled());
    // When names are equal the lookup returns the first state, so that is the one automatic play
    // starts.
    EXPECT_EQ(animation.FindStateByName("idle"), animation.GetStates()[0]);

    animation.SetClip(&MoveClip("unlisted"));
    // Setting a clip as default doesn't add it to the list. Playing it then fails with false and a
    // log message.
    EXPECT_FALSE(animation.PlayDefaultClip(0));
    EXPECT_TRUE(m_Log.Contains("Default clip could not be found in attached animations list."));
}

// ---- Binding ----

TEST_F(AnimationPlayback, TargetsAreSharedPerPathAndAttribute)
{
    GameObject& root = NewGameObject("root");
    GameObject& arm = NewChild(root, "Arm");
    GameObject& hand = NewChild(arm, "Hand");
    AnimationClip& first = NewClip("first");
    AnimationClip& second = NewClip("second");
    AnimationClip& third = NewClip("third");
    // Two clips use this same curve on the same path, so that their rotation targets should merge
    // into one.
    AnimationCurveQuat turn = RotationSteps({{0.0F, Quaternionf(0, 0, 0, 1)}, {1.0F, Quaternionf(0, 1, 0, 0)}});
    AddRotationCurve(first, "Arm", turn);
    AddRotationCurve(second, "Arm", turn);
    AddPositionCurve(third, "Arm", VectorLine({{0, Vector3f()}, {1, Vector3f(1, 0, 0)}}));
    AddPositionCurve(third, "Arm/Hand", VectorLine({{0, Vector3f()}, {1, Vector3f(1, 0, 0)}}));
    AddPositionCurve(third, "Nowhere", VectorLine({{0, Vector3f()}, {1, Vector3f(1, 0, 0)}}));
    AddPositionCurve(third, "", VectorLine({{0, Vector3f(3, 3, 3)}}));  // one key: bound, never written
    Animation& animation = AddAnimation(root, {&first, &second, &third});
    animation.PlayByName("third", 0);
    Frame(0.5);
    // The four targets are the rotation of Arm, shared by two clips, and the positions of Arm, of
    // Hand and of the root. The path "Nowhere" leads to no object and gets none.
    EXPECT_EQ(animation.GetBindingTargets().size(), 4u);
    EXPECT_EQ(animation.GetTransformChangeMask(), 3);
    // The root is animated too (its one-key curve binds): its subtree adds no roots.
    EXPECT_EQ(animation.GetAnimatedRoots(), std::vector<Transform*>({&root.GetTransform()}));
    // The one-key curve holds (3, 3, 3), yet the root stays at the origin: such a curve takes up a
    // target but writes nothing.
    EXPECT_EQ(root.GetTransform().GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_NEAR(hand.GetTransform().GetLocalPosition().x, 0.5F, 1e-5F);
}

TEST_F(AnimationPlayback, FieldAndMaterialTargets)
{
    GameObject& go = NewGameObject("probe");
    AnimatedProbe& probe = Add<AnimatedProbe>(go);
    FakeRenderer& renderer = Add<FakeRenderer>(go);
    // With two materials the valid indices are 0 and 1, which makes "[2]" in the list below out of
    // range.
    renderer.materialCount = 2;
    AnimationClip& clip = NewClip("fields");
    AddFloatCurve(clip, "", ClassID(AnimatedProbe), "m_Value", FloatLine({{0, 0}, {1, 10}}));
    AddFloatCurve(clip, "", ClassID(AnimatedProbe), "m_Flag", FloatLine({{0, 0}, {1, 0.001F}}));
    AddFloatCurve(clip, "", ClassID(AnimatedProbe), "m_Count", FloatLine({{0, 0}, {1, 10}}));  // int: not bound
    // Four of these must bind and four must fail. A missing prefix means material 0. The failures
    // are an unknown component "q", an index beyond the materials, an index that isn't a number,
    // and a missing dot after the bracket.
    const char* materials[] = {"[1]._Color.a", "_MainTex.offset.y", "_MainTex.scale.x", "_Shininess", "_Color.q",
                               "[2]._Color.r", "[x]._Color.r", "[1]_Color"};
    for (const char* attribute : materials)
        AddFloatCurve(clip, "", ClassID(Material), attribute, FloatLine({{0, 0}, {1, 1}}));
    Animation& animation = AddAnimation(go, {&clip});
    animation.PlayByName("fields", 0);
    Frame(0.5);
    // Halfway between 0 and 10. The flag's curve gives 0.0005 at this time, which isn't zero but
    // is still written as false.
    EXPECT_NEAR(probe.m_Value, 5.0F, 1e-5F);
    EXPECT_FALSE(probe.m_Flag);  // 0.0005 writes 0
    EXPECT_EQ(probe.m_Count, 0);
    EXPECT_GE(probe.m_Awakes, 1);
    // In these keys the first part is the material index and the last the component: alpha is 3,
    // the texture's scale x is 0 and its offset y is 3. Comparing the whole map also proves that
    // no failed attribute wrote anything.
    std::map<std::string, float> expected = {{"1/7/_Color/3", 0.5F},
                                             {"0/9/_MainTex/3", 0.5F},
                                             {"0/9/_MainTex/0", 0.5F},
                                             {"0/6/_Shininess/0", 0.5F}};
    EXPECT_EQ(renderer.properties, expected);  // [2] is beyond the two materials; bad forms fail
}

TEST_F(AnimationPlayback, DestroyingATargetClearsTheBindings)
{
    GameObject& root = NewGameObject("root");
    GameObject& arm = NewChild(root, "Arm");
    AnimatedProbe& probe = Add<AnimatedProbe>(arm);
    AnimationClip& clip = NewClip("c");
    AddFloatCurve(clip, "Arm", ClassID(AnimatedProbe), "m_Value", FloatLine({{0, 0}, {1, 10}}));
    AddPositionCurve(clip, "", VectorLine({{0, Vector3f()}, {1, Vector3f(1, 0, 0)}}));
    Animation& animation = AddAnimation(root, {&clip});
    // A second Animation writing the same component is told too.
    Animation& other = AddAnimation(NewGameObject("other"), {});
    (void)other;
    animation.PlayByName("c", 0);
    Frame(0.25);
    EXPECT_EQ(animation.GetBindingTargets().size(), 2u);
    // The table refers to the component being destroyed, so all of it is dropped at once,
    // including the root's position target that is still valid.
    DestroyObjectWithComponents(&probe);
    EXPECT_TRUE(animation.GetBindingTargets().empty());
    // The next update binds again and finds only the root's position. Playback wasn't interrupted:
    // two steps of 0.25 give 0.5.
    Frame(0.25);
    EXPECT_EQ(animation.GetBindingTargets().size(), 1u);
    EXPECT_NEAR(X(root), 0.5F, 1e-5F);
}

// ---- Blending ----

TEST_F(AnimationPlayback, WeightsAndLayers)
{
    // A NaN end marks a state that takes part with its weight and layer but has no curve for the
    // tested position.
    struct StateSetup
    {
        float weight;
        int layer;
        float end;  // x of the clip's end pose; NaN: the state does not animate x
    };
    // Within a layer the weights are shared among the states that animate the target, and a layer
    // leaves the rest to those below. An upper weight of 0.25 gives 0.25 * 4 + 0.75 * 8 = 7. In
    // the last row the silent state takes no share, so the result is 0.5 * 4 + 0.5 * 8 = 6. A lone
    // weight of 0.5 still gives 4, since the old pose isn't blended in.
    struct Case
    {
        const char* what;
        std::vector<StateSetup> states;
        float expected;
    } cases[] = {
        {"one state at 0.5 drives fully", {{0.5F, 0, 4.0F}}, 4.0F},
        {"equal weights blend 1:1", {{0.75F, 0, 4.0F}, {0.75F, 0, 8.0F}}, 6.0F},
        {"a full upper layer leaves nothing below", {{1.0F, 1, 4.0F}, {1.0F, 0, 8.0F}}, 4.0F},
        {"upper layer at 0.25", {{0.25F, 1, 4.0F}, {1.0F, 0, 8.0F}}, 7.0F},
        {"an upper layer that does not animate the target", {{1.0F, 1, NAN}, {1.0F, 0, 8.0F}}, 8.0F},
        // Sorted by layer, then name descending: s0, s2 (silent), s1.
        {"layers 3, 2, 2 with the middle one silent", {{0.5F, 3, 4.0F}, {0.5F, 2, 8.0F}, {1.0F, 2, NAN}}, 6.0F},
    };
    for (const Case& c : cases)
    {
        GameObject& go = NewGameObject("blend");
        std::vector<AnimationClip*> clips;
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            AnimationClip& clip = NewClip("s" + std::to_string(i));
            // "Elsewhere" names no child, so the curve can't bind. The other branch uses two equal
            // keys because a curve with one key would bind but never be written.
            if (std::isnan(c.states[i].end))
                AddPositionCurve(clip, "Elsewhere", VectorLine({{0, Vector3f()}, {1, Vector3f(1, 1, 1)}}));
            else
                AddPositionCurve(clip, "", VectorLine({{0, Vector3f(c.states[i].end, 0, 0)}, {1, Vector3f(c.states[i].end, 0, 0)}}));
            clips.push_back(&clip);
        }
        Animation& animation = AddAnimation(go, clips);
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            AnimationState& state = *animation.FindStateByName("s" + std::to_string(i));
            state.SetLayer(c.states[i].layer);
            // States are enabled directly, because playing them by name would stop others in the
            // same layer and set their weight to 1.
            state.SetEnabled(true);
            state.SetWeight(c.states[i].weight);
        }
        // Applies the pose without moving the clock, so the weights set above are used unchanged.
        animation.Sample();
        EXPECT_NEAR(X(go), c.expected, 1e-4F) << c.what;
        DestroyObjectWithComponents(&go);
    }
}

// A lone state's samples must land exactly as the blend of several states would write them
// (subnormals, a weight of 0.12427 that normalises to just below 1): the same state beside 33
// contributors that animate something else takes the general path for the same targets.
TEST_F(AnimationPlayback, LoneStateWritesTheBitsOfTheBlend)
{
    struct Pose
    {
        Vector3f position;
        Quaternionf rotation;
    };
    // With no others the lone state is the only contributor; with 33 the same curves go through
    // the general blend. Everything else is built the same way for both.
    auto sample = [&](float weight, float time, int others) {
        GameObject& go = NewGameObject("lone");
        AnimationClip& lone = NewClip("lone");
        // Negative zeros and subnormal values are the ones that an extra multiplication or
        // addition could alter without a visible difference in ordinary numbers.
        AddPositionCurve(lone, "", VectorLine({{0, Vector3f(-0.0F, 1e-40F, -3.25F)}, {1, Vector3f(-0.0F, 7e-39F, 5.5F)}}));
        AddRotationCurve(lone, "", RotationSteps({{0, Quaternionf(-0.0F, 0.6F, -0.0F, -0.8F)}, {1, Quaternionf(0.3F, -0.1F, 0.2F, 0.9F)}}));
        std::vector<AnimationClip*> clips{&lone};
        for (int i = 0; i < others; ++i)
        {
            clips.push_back(&NewClip("other" + std::to_string(i)));
            AddPositionCurve(*clips.back(), "Elsewhere", VectorLine({{0, Vector3f()}, {1, Vector3f(1, 1, 1)}}));
        }
        Animation& animation = AddAnimation(go, clips);
        // States are built on demand, so this has to come before the loop over GetStates.
        animation.BuildAnimationStates();
        for (AnimationState* state : animation.GetStates())
        {
            state->SetEnabled(true);
            // The other states have full weight, but they animate a path that doesn't exist, so
            // they must not affect the lone state's share.
            state->SetWeight(state->GetName() == "lone" ? weight : 1.0F);
            state->SetTime(time);
        }
        animation.Sample();
        // The pose is copied out before the object that holds it is destroyed.
        Pose pose{go.GetTransform().GetLocalPosition(), go.GetTransform().GetLocalRotation()};
        DestroyObjectWithComponents(&go);
        return pose;
    };
    for (float weight : {1.0F, 0.5F, 0.12427F, 7.0F})
    {
        for (float time : {0.0F, 0.37F, 1.0F})
        {
            const Pose fast = sample(weight, time, 0);
            const Pose blended = sample(weight, time, 33);
            // Bytes are compared because == treats 0 and -0 as equal and would hide a changed
            // sign.
            EXPECT_EQ(0, std::memcmp(&fast.position, &blended.position, sizeof(Vector3f))) << weight << " at " << time;
            EXPECT_EQ(0, std::memcmp(&fast.rotation, &blended.rotation, sizeof(Quaternionf))) << weight << " at " << time;
        }
    }
}

TEST_F(AnimationPlayback, ManyContributorsTakeTheGeneralPathWithTheSameResult)
{
    // These counts lie on either side of the limit where blending changes its method. The result
    // is the mean of 0 to count - 1: 15.5 for 32 states and 16 for 33.
    for (int count : {32, 33})
    {
        GameObject& go = NewGameObject("many");
        std::vector<AnimationClip*> clips;
        for (int i = 0; i < count; ++i)
        {
            // Starting at 100 keeps the numbers at three digits, so sorting by name gives the same
            // order as sorting by number.
            AnimationClip& clip = NewClip("c" + std::to_string(100 + i));
            AddPositionCurve(clip, "", VectorLine({{0, Vector3f((float)i, 0, 0)}, {1, Vector3f((float)i, 0, 0)}}));
            clips.push_back(&clip);
        }
        Animation& animation = AddAnimation(go, clips);
        animation.BuildAnimationStates();
        for (AnimationState* state : animation.GetStates())
        {
            state->SetEnabled(true);
            state->SetWeight(1.0F);
        }
        animation.Sample();
        EXPECT_NEAR(X(go), (count - 1) / 2.0F, 1e-3F) << count;
        DestroyObjectWithComponents(&go);
    }
}

TEST_F(AnimationPlayback, AdditiveStatesAddTheirDeltas)
{
    GameObject& go = NewGameObject("add");
    AnimationClip& base = NewClip("base");
    AddPositionCurve(base, "", VectorLine({{0, Vector3f(1, 0, 0)}, {1, Vector3f(1, 0, 0)}}));
    AnimationClip& bob = NewClip("bob");
    // The curve starts at (5, 5, 0), not at zero, so adding its absolute value in place of its
    // change would be noticed.
    AddPositionCurve(bob, "", VectorLine({{0, Vector3f(5, 5, 0)}, {1, Vector3f(5, 7, 0)}}));
    AnimationClip& lean = NewClip("lean");
    AddPositionCurve(lean, "", VectorLine({{0, Vector3f(0, 0, 0)}, {1, Vector3f(0, 0, 2)}}));
    Animation& animation = AddAnimation(go, {&base, &bob, &lean});
    animation.BuildAnimationStates();
    for (AnimationState* state : animation.GetStates())
    {
        state->SetEnabled(true);
        state->SetWeight(1.0F);
        // Blend mode 1 makes a state additive: it contributes its difference from its first key on
        // top of the normal blend.
        if (state->GetName() != "base")
            state->SetBlendMode(1);
        state->SetTime(1.0F);
    }
    animation.Sample();
    // The base gives (1, 0, 0), the second clip adds (5, 7, 0) - (5, 5, 0) = (0, 2, 0) and the
    // third adds (0, 0, 2).
    EXPECT_EQ(go.GetTransform().GetLocalPosition(), Vector3f(1, 2, 2));
    // At the first key the additive states add nothing.
    for (AnimationState* state : animation.GetStates())
        state->SetTime(0.0F);
    animation.Sample();
    EXPECT_EQ(go.GetTransform().GetLocalPosition(), Vector3f(1, 0, 0));
}

// ---- Manager ----

TEST_F(AnimationPlayback, PhysicsAnimationsAdvanceOnlyInFixedSteps)
{
    GameObject& go = NewGameObject("physics");
    Animation& animation = AddAnimation(go, {&MoveClip("walk")});
    animation.SetAnimatePhysics(true);
    animation.PlayByName("walk", 0);
    // An ordinary frame moves the clock but must leave this Animation alone, so x is still 0.
    Frame(0.5);
    EXPECT_EQ(X(go), 0.0F);
    TimeManager& time = GetTimeManager();
    int steps = 0;
    // Works through the fixed steps that the elapsed half second has made due, updating the
    // manager once for each.
    while (time.StepFixedTime())
    {
        ++steps;
        GetAnimationManager().Update();
    }
    // Without at least one fixed step the checks below would say nothing about physics playback.
    ASSERT_GT(steps, 0);
    const float played = X(go);
    EXPECT_GT(played, 0.0F);
    // The exact position depends on the length of a fixed step, so only bounds are checked: some
    // movement, but no more than the 0.5 seconds that passed.
    EXPECT_LE(played, 0.5F + 1e-4F);
    Frame(0.0);  // a frame without a fixed step changes nothing
    EXPECT_EQ(X(go), played);
}

TEST_F(AnimationPlayback, DisablingDuringTheWalkIsSafe)
{
    GameObject& first = NewGameObject("first");
    GameObject& second = NewGameObject("second");
    AnimationClip& clip = MoveClip("walk", 2.0F, 2.0F, kWrapRepeat);
    AddEvent(clip, 0.1F, "disable");
    Animation& a = AddAnimation(first, {&clip});
    Animation& b = AddAnimation(second, {&MoveClip("move")});
    EventLog log;
    log.onEvent = [&](AnimationEvent&, AnimationState*, Component& sender) {
        // Runs while the manager is walking its list, and disabling takes this very entry out of
        // it. The walk must already know where to go next.
        static_cast<Animation&>(sender).SetEnabled(false);
    };
    log.Install();
    a.PlayByName("walk", 0);
    b.PlayByName("move", 0);
    Frame(0.5);
    // The first Animation has left the list, and the second, started after it, still got its full
    // step in the same frame.
    EXPECT_FALSE(a.GetManagerNode().IsInList());
    EXPECT_NEAR(X(second), 0.5F, 1e-5F);
    Frame(0.5);
    EXPECT_EQ(log.fired.size(), 1u);
}

// ---- Culling ----

TEST_F(AnimationPlayback, CullingByRenderersAndBounds)
{
    // Two renderer-culled Animations in one hierarchy: the second turns its culling off.
    GameObject& parent = NewGameObject("parent");
    GameObject& child = NewChild(parent, "child");
    // The renderer belongs to the child but also lies within the parent's hierarchy, so both
    // Animations would want to control its culling.
    FakeRenderer& renderer = Add<FakeRenderer>(child);
    Animation& inner = AddAnimation(child, {&MoveClip("walk")});
    inner.SetCullingType(kCullingBasedOnRenderers);
    inner.PlayByName("walk", 0);
    Animation& outer = AddAnimation(parent, {&MoveClip("walk")});
    outer.SetCullingType(kCullingBasedOnRenderers);
    outer.PlayByName("walk", 0);
    // The first Animation to claim the renderer keeps it. The second falls back to always
    // animating and logs a warning.
    EXPECT_EQ(renderer.cullingAnimation, &inner);
    EXPECT_EQ(outer.GetCullingType(), kCullingAlwaysAnimate);
    EXPECT_TRUE(m_Log.Contains("Multiple visibility culling animations in the same hierarchy"));
    Frame(0.5);
    EXPECT_EQ(X(child), 0.0F);  // its renderer is not visible
    EXPECT_NEAR(X(parent), 0.5F, 1e-5F);
    renderer.visible = true;
    // No frame runs between the two checks, so x jumping to 0.5 shows that time went on while the
    // renderer was hidden and only the writing of the pose was skipped.
    inner.SetVisibleFromRenderers(true);  // the renderer becoming visible: updated at once
    EXPECT_NEAR(X(child), 0.5F, 1e-5F);

    // User bounds: invisible until the box is in view, then jumps to the current time.
    GameObject& boxed = NewGameObject("boxed");
    Animation& culled = AddAnimation(boxed, {&MoveClip("walk", 4.0F, 4.0F)});
    culled.SetCullingType(kCullingBasedOnUserBounds);
    // The first vector is the centre and the second the extent. A centre at z = -10 fails the
    // visibility test below, which looks only at the sign of z.
    culled.SetUserAABB(AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)));
    culled.AwakeFromLoad(0);
    culled.PlayByName("walk", 0);
    auto inFront = [](const AABB& box, Animation&, void*) { return box.m_Center.z > 0.0F; };
    CullAnimations(inFront, nullptr);
    // Time advances to 1 while the object is culled, but its position isn't written.
    Frame(1.0);
    EXPECT_EQ(X(boxed), 0.0F);
    culled.SetUserAABB(AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)));
    // Culling again with the box in front applies the pose at once: the clip moves 4 units in 4
    // seconds, so x is 1 at time 1.
    CullAnimations(inFront, nullptr);
    EXPECT_NEAR(X(boxed), 1.0F, 1e-5F);

    // Clip bounds without a clip: the zero box around the transform's position.
    Animation& empty = AddAnimation(NewGameObject("empty"), {});
    empty.SetCullingType(kCullingBasedOnClipBounds);
    empty.GetGameObject().GetTransform().SetLocalPosition(Vector3f(3, 2, 1));
    empty.AwakeFromLoad(0);
    AABB world;
    // With no clip to supply bounds the extent stays zero, and the box is only a point that
    // follows the transform.
    empty.CalculateWorldCullingBounds(world);
    EXPECT_EQ(world, AABB(Vector3f(3, 2, 1), Vector3f(0, 0, 0)));
}
