// The pair index: lookups in either order, one entry per pair, removal and re-entry of
// records given new pairs, and long runs of edits checked against a model, through the
// reuse of removed slots, in-place compaction and growth.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "engine/simplify/PairIndex.h"

namespace {

CContractionCost pair(int a, int b) {
    CContractionCost r;
    r.a = a;
    r.b = b;
    return r;
}

}  // namespace

TEST(PairIndex, FindsEachPairOnceInEitherOrder) {
    std::vector<CContractionCost> records = {pair(1, 2), pair(2, 5), pair(0, 7), pair(2, 1)};
    CPairIndex index;
    EXPECT_EQ(index.GetHashTableSize(), 101u);
    index.Init(records.data(), UINT(records.size()));
    EXPECT_EQ(index.Insert(&records[0]), 1);
    EXPECT_EQ(index.Insert(&records[1]), 1);
    EXPECT_EQ(index.Insert(&records[2]), 1);
    // (2, 1) is the pair (1, 2), already there.
    EXPECT_EQ(index.Insert(&records[3]), 0);
    EXPECT_EQ(index.Insert(&records[0]), 0);
    EXPECT_EQ(index.GetCount(), 3u);

    struct Case { int a, b; const CContractionCost* found; };
    const Case cases[] = {{1, 2, &records[0]}, {2, 1, &records[0]}, {5, 2, &records[1]},
                          {0, 7, &records[2]}, {1, 5, nullptr},     {7, 7, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(index.Lookup(c.a, c.b), c.found) << c.a << "," << c.b;

    EXPECT_EQ(index.Remove(2, 1), &records[0]);
    EXPECT_EQ(index.Remove(1, 2), nullptr);
    EXPECT_EQ(index.Lookup(1, 2), nullptr);
    EXPECT_EQ(index.GetCount(), 2u);
    // The pair can come back under another record.
    EXPECT_EQ(index.Insert(&records[3]), 1);
    EXPECT_EQ(index.Lookup(1, 2), &records[3]);

    // A record that was taken out and given a new pair is found under its new pair only.
    ASSERT_EQ(index.Remove(2, 5), &records[1]);
    records[1].a = 5;
    records[1].b = 9;
    EXPECT_EQ(index.Insert(&records[1]), 1);
    EXPECT_EQ(index.Lookup(2, 5), nullptr);
    EXPECT_EQ(index.Lookup(9, 5), &records[1]);

    index.RemoveAll();
    EXPECT_EQ(index.GetCount(), 0u);
    EXPECT_EQ(index.GetHashTableSize(), 101u);
    EXPECT_EQ(index.Lookup(0, 7), nullptr);
}

TEST(PairIndex, OnlyRecordsOfItsArray) {
    std::vector<CContractionCost> records = {pair(1, 2)};
    CContractionCost stranger = pair(3, 4);
    CPairIndex index;
    index.Init(records.data(), 1);
    EXPECT_DEBUG_DEATH(EXPECT_EQ(index.Insert(&stranger), 0), "record array");
    EXPECT_EQ(index.Lookup(3, 4), nullptr);
    EXPECT_EQ(index.GetCount(), 0u);
}

TEST(PairIndex, LongRunsOfEditsAgreeWithAModel) {
    // Pairs of nearby points, as around the points of a mesh, so that many share their
    // first slots; records are taken out and given new pairs as the contraction loop does.
    struct Run {
        const char* name;
        UINT records;    // the records the index is made for
        UINT start;      // pairs entered first
        int entersOf4;   // then, of every 4 edits, how many enter a pair (the others remove)
        bool grows;
    };
    const Run runs[] = {
        {"churn with half the records entered", 4000, 2000, 2, false},
        {"shrinking, as in the contraction loop", 5000, 5000, 1, false},
        {"churn with nearly every record entered", 4000, 3900, 2, true},
    };
    for (const Run& run : runs) {
        std::mt19937 random(run.records + run.start);
        std::vector<CContractionCost> records(run.records);
        CPairIndex index;
        index.Init(records.data(), run.records);
        const UINT initialSize = index.GetHashTableSize();
        std::map<std::pair<int, int>, CContractionCost*> model;
        std::vector<CContractionCost*> free;
        for (CContractionCost& r : records) free.push_back(&r);

        auto enter = [&]() {
            if (free.empty()) return;
            CContractionCost* r = free.back();
            const int a = int(random() % 3000);
            const int b = a + 1 + int(random() % 12);
            r->a = a;
            r->b = b;
            const bool isNew = model.emplace(std::make_pair(a, b), r).second;
            EXPECT_EQ(index.Insert(r), isNew ? 1 : 0);
            if (isNew) free.pop_back();
        };
        auto takeOut = [&]() {
            auto it = model.begin();
            std::advance(it, random() % model.size());
            EXPECT_EQ(index.Remove(it->first.second, it->first.first), it->second);
            free.push_back(it->second);
            model.erase(it);
        };

        while (model.size() < run.start) enter();
        for (int step = 0; step < 20000; ++step) {
            if (int(random() % 4) < run.entersOf4)
                enter();
            else if (!model.empty())
                takeOut();
        }
        ASSERT_EQ(index.GetCount(), UINT(model.size())) << run.name;
        for (const auto& [key, r] : model) {
            ASSERT_EQ(index.Lookup(key.first, key.second), r) << run.name;
            ASSERT_EQ(index.Lookup(key.second, key.first), r) << run.name;
        }
        // Pairs taken out are gone, though free records still hold their last pair.
        for (const CContractionCost* r : free)
            if (!model.count({r->a, r->b})) {
                ASSERT_EQ(index.Lookup(r->a, r->b), nullptr) << run.name;
            }
        UINT seen = 0;
        index.ForEach([&](const CContractionCost* r) {
            ++seen;
            EXPECT_EQ(model.at({r->a, r->b}), r);
        });
        EXPECT_EQ(seen, UINT(model.size())) << run.name;
        // Removed slots are reused or compacted away; only many live pairs make it grow.
        if (run.grows)
            EXPECT_GT(index.GetHashTableSize(), initialSize) << run.name;
        else
            EXPECT_EQ(index.GetHashTableSize(), initialSize) << run.name;
    }
}
