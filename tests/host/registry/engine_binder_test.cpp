// Binding through the caller's loop: each engine is told as its probe answers, while another
// still loads, and what the cache knows is there before the loop turns at all.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/registry/engine_binder.h"
#include "host/registry/probe_cache.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/search_fixture.h"

namespace varnook {
namespace {
using test::EngineFolder;

std::vector<std::string> names(const std::vector<EngineEntry>& engines) {
    std::vector<std::string> out;
    for (const EngineEntry& engine : engines) {
        out.push_back(engine.name);
    }
    return out;
}

TEST(EngineBinder, TellsEachEngineAsItBindsWhileAnotherStillLoads) {
    EngineFolder folder;
    folder.add("fake_basic", "b_good").add("fake_load_hang", "a_slow").add("fake_alpha", "c_good");
    EngineRegistry registry;
    registry.scan(folder.engines());
    EngineBinder binder(registry, folder.service(), folder.loop());
    std::vector<std::vector<std::string>> told;
    int finished = 0;
    binder.start({[&] { told.push_back(names(binder.boundSoFar())); }, [&] { ++finished; }});
    EXPECT_TRUE(told.empty());  // nothing is told inside start while every file needs a probe

    ASSERT_TRUE(folder.runUntil([&] { return told.size() == 2; }));
    EXPECT_FALSE(binder.finished());
    EXPECT_EQ(registry.count(), 0);  // the registry takes the outcome only at the end
    // In the registry's order, whichever answered first.
    EXPECT_EQ(told.back(), (std::vector<std::string>{"b_good", "c_good"}));

    binder.expire();  // the limit, as the loop would have met it
    ASSERT_TRUE(binder.finished());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(names(registry.engines()), (std::vector<std::string>{"b_good", "c_good"}));
    ASSERT_EQ(registry.failures().size(), 1u);
    EXPECT_EQ(registry.failures()[0].name, "a_slow");
    EXPECT_EQ(registry.failures()[0].reason, BindFailure::Reason::TimedOut);
}

TEST(EngineBinder, WhatTheCacheKnowsIsBoundBeforeTheLoopTurns) {
    EngineFolder folder;
    folder.add("fake_basic", "known").add("fake_load_hang", "slow");
    test::TempDir cacheDir;
    {
        ProbeCache cache(cacheDir.path() / "bound");
        cache.rememberBound(folder.engines() / "known.so");
        cache.save();
    }
    ProbeCache cache(cacheDir.path() / "bound");
    EngineRegistry registry;
    registry.scan(folder.engines());
    EngineBinder binder(registry, folder.service(), folder.loop(), &cache);
    binder.start({});
    EXPECT_EQ(names(binder.boundSoFar()), std::vector<std::string>{"known"});
    EXPECT_FALSE(binder.finished());
}

// Nothing to probe: the end comes inside start, and the registry is complete.
TEST(EngineBinder, FinishesInsideStartWhenNoFileNeedsAProbe) {
    EngineFolder folder;
    EngineRegistry registry;
    registry.scan(folder.engines());
    EngineBinder binder(registry, folder.service(), folder.loop());
    int finished = 0;
    binder.start({nullptr, [&] { ++finished; }});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(binder.finished());
}

// A reload while probes still run: the binder goes, its probes with it, and nothing is told.
TEST(EngineBinder, DestroyedWhileProbingKillsItsProbesAndLeavesTheRegistryAsScanned) {
    test::LeftoverProcesses leftovers;
    EngineFolder folder;
    folder.add("fake_load_hang", "slow").add("fake_load_hang", "slower");
    EngineRegistry registry;
    registry.scan(folder.engines());
    int told = 0;
    {
        EngineBinder binder(registry, folder.service(), folder.loop());
        binder.start({[&] { ++told; }, [&] { ++told; }});
        folder.loop().runOnce(std::chrono::milliseconds(0));
    }
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(folder.loop().empty());
    EXPECT_EQ(registry.count(), 0);
    EXPECT_TRUE(registry.failures().empty());
    EXPECT_EQ(leftovers.aliveAfter({folder.service().forkServerPid()}), std::vector<int>{});
}

}  // namespace
}  // namespace varnook
