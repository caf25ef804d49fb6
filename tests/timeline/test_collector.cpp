// Data collectors: shared items by case-insensitive key, reference counts, restoring, and
// the demo's list of collectors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timeline/collector.h"
#include "timeline/demo.h"

using ::testing::ElementsAre;

namespace {

// Loads "files" from a table, counting the reads; frees are counted through the objects.
struct Resource {
    // Pushes its text into the given vector when destroyed, so a test sees exactly when, and how
    // often, an object is freed.
    Resource(std::string t, std::vector<std::string>* f) : text(std::move(t)), freed(f) {}
    ~Resource() { freed->push_back(text); }
    std::string text;
    std::vector<std::string>* freed;
};

// A collector whose loads succeed for every key not starting with "missing". It records each
// loaded key and each freed item.
class Counting : public cZELTdatacollector {
public:
    explicit Counting(std::string name = "counting") : cZELTdatacollector(std::move(name)) {}
    // FreeAllItems runs here because, once ~Counting has finished, the base destructor can reach
    // only the base FreeItem. Calling it now runs the recording override.
    ~Counting() override { FreeAllItems(); }
    int LoadItem(_tCollectorItem& item) override {
        loads.push_back(item.key);
        // rfind at position 0 tests for a prefix, so "missing.wav" and "missing.WAV" both fail and
        // return 0.
        if (item.key.rfind("missing", 0) == 0) return 0;
        // The Resource reports into this collector's freed vector, which lives exactly as long as
        // the collector.
        item.object = MakeCollectorObject(std::make_unique<Resource>("object of " + item.key, &freed));
        return 1;
    }
    void FreeItem(_tCollectorItem& item) override {
        freeItems.push_back(item.key);
        if (freeLog) freeLog->push_back(item.key);
        // The base FreeItem frees the object, and the Resource destructor then records its text in
        // freed.
        cZELTdatacollector::FreeItem(item);
    }
    std::vector<std::string> loads, freeItems;
    std::vector<std::string> freed;
    // Null unless set. It points to a vector outside the collector, so frees done during
    // destruction can still be checked.
    std::vector<std::string>* freeLog = nullptr;  // outlives the collector
};

TEST(Collector, SharesItemsByKeyInAnyCase) {
    std::vector<std::string> freed;
    {
        Counting pictures;
        _tCollectorItem* first = pictures.Get("Logo");
        // Keys compare without regard to case, so LOGO finds Logo's item and raises its count to 2
        // instead of loading again.
        _tCollectorItem* second = pictures.Get("LOGO");
        ASSERT_TRUE(first);
        EXPECT_EQ(first, second);
        EXPECT_EQ(first->references, 2);
        EXPECT_EQ(first->key, "Logo") << "the first request's spelling is kept";
        EXPECT_EQ(first->As<Resource>()->text, "object of Logo");
        EXPECT_THAT(pictures.loads, ElementsAre("Logo")) << "read once";

        pictures.Get("back");
        EXPECT_EQ(pictures.Count(), 2);
        // Releasing by key drops one reference and returns 1; the item stays until its count
        // reaches 0.
        EXPECT_EQ(pictures.Release("logo"), 1);
        EXPECT_EQ(pictures.Count(), 2) << "one reference left";
        // ReleaseObject finds the item by its object pointer, and dropping the last reference
        // frees it through FreeItem.
        EXPECT_EQ(pictures.ReleaseObject(first->object.get()), 1);
        EXPECT_EQ(pictures.Count(), 1);
        EXPECT_THAT(pictures.freeItems, ElementsAre("Logo"));
        EXPECT_THAT(pictures.freed, ElementsAre("object of Logo"));
        EXPECT_EQ(pictures.Release("logo"), 0) << "gone";
        // A null key or object releases nothing and returns 0.
        EXPECT_EQ(pictures.Release(static_cast<const char*>(nullptr)), 0);
        EXPECT_EQ(pictures.ReleaseObject(nullptr), 0);
        pictures.Get("third");
        EXPECT_EQ(pictures.Items()[0]->key, "back");
        EXPECT_EQ(pictures.Items()[1]->key, "third");
        // Releasing by item removes it from Items, and later items shift down one index.
        EXPECT_EQ(pictures.Release(pictures.Items()[0].get()), 1) << "later items move up";
        EXPECT_EQ(pictures.Items()[0]->key, "third");
        // Takes the frees recorded so far. "third" is freed later by the destructor into the
        // collector's own vector, which dies with it, so only Logo and back appear below.
        pictures.freed.swap(freed);
    }
    EXPECT_THAT(freed, ElementsAre("object of Logo", "object of back"));
}

TEST(Collector, AFailedLoadLeavesNoItem) {
    Counting samples;
    samples.Get("one");
    // A failed load stores nothing, so a second request under another spelling loads again.
    EXPECT_EQ(samples.Get("missing.wav"), nullptr);
    EXPECT_EQ(samples.Get("missing.WAV"), nullptr) << "asked again, since nothing was kept";
    EXPECT_THAT(samples.loads, ElementsAre("one", "missing.wav", "missing.WAV"));
    EXPECT_EQ(samples.Count(), 1);
    EXPECT_EQ(samples.Get(nullptr), nullptr);
}

TEST(Collector, TheDestructorFreesEveryItemThroughTheSubclass) {
    std::vector<std::string> freeItems;
    {
        Counting fonts;
        fonts.Get("a");
        fonts.Get("b");
        fonts.Get("b");
        // Set after the loads. "b" holds two references yet is freed once.
        fonts.freeLog = &freeItems;
    }
    EXPECT_THAT(freeItems, ElementsAre("a", "b"));
}

TEST(Collector, DemoFindsAddsAndRefusesCollectors) {
    cZELTdemo demo;
    // A null collector returns 1 but is not added.
    EXPECT_EQ(demo.AddCollector(nullptr), 1);
    EXPECT_TRUE(demo.collectors.empty());
    ASSERT_EQ(demo.AddCollector(std::make_unique<Counting>("picture")), 1);
    // Adding a collector sets its demo back-pointer.
    EXPECT_EQ(demo.collectors[0]->demo, &demo);
    // Kinds compare without regard to case, so PICTURE is refused.
    EXPECT_EQ(demo.AddCollector(std::make_unique<Counting>("PICTURE")), 0) << "one collector per kind";
    EXPECT_EQ(demo.collectors.size(), 1u);
    EXPECT_EQ(demo.FindCollector("Picture"), demo.collectors[0].get());
    EXPECT_EQ(demo.FindCollector("texture"), nullptr);

    int made = 0;
    auto make = [&made] {
        made++;
        return std::make_unique<Counting>("sample");
    };
    // ObtainCollector calls the maker only when no collector of that kind exists, which is why
    // made stays 1 after the second call.
    cZELTdatacollector* samples = demo.ObtainCollector("sample", make);
    ASSERT_TRUE(samples);
    EXPECT_EQ(demo.ObtainCollector("SAMPLE", make), samples);
    EXPECT_EQ(made, 1);
    // With no maker, or with one that makes another kind, nothing is added and null is returned.
    EXPECT_EQ(demo.ObtainCollector("font", nullptr), nullptr);
    EXPECT_EQ(demo.ObtainCollector("font", [] { return std::make_unique<Counting>("other"); }), nullptr)
        << "a collector of another kind is not taken";
    EXPECT_EQ(demo.collectors.size(), 2u);
}

}  // namespace

// A reload's new demo borrows the running demo's items that may be lent instead of loading
// them; on success they become its own (freed once, with it), on failure the running demo
// keeps them untouched.
TEST(Collector, AReloadBorrowsUnchangedItems) {
    std::vector<std::string> freeItems;
    for (const bool success : {true, false}) {
        freeItems.clear();
        cZELTdemo running;
        running.AddCollector(std::make_unique<Counting>());
        // The cast holds because the collector was made as a Counting.
        auto* old = static_cast<Counting*>(running.FindCollector("counting"));
        old->freeLog = &freeItems;
        // The running demo's object for "kept", compared later against what the new demo gets.
        const void* kept = old->Get("kept")->object.get();
        old->Get("edited");
        {
            auto fresh = std::make_unique<cZELTdemo>();
            fresh->lender = &running;
            // Every item except "edited" may be lent, so "edited" must be loaded again.
            fresh->lendable = [](const _tCollectorItem& item) { return item.key != "edited"; };
            fresh->AddCollector(std::make_unique<Counting>());
            auto* next = static_cast<Counting*>(fresh->FindCollector("counting"));
            next->freeLog = &freeItems;
            // "KEPT" in another case still finds the lender's item.
            EXPECT_EQ(next->Get("KEPT")->object.get(), kept) << "the running demo's object";
            next->Get("edited");
            next->Get("new");
            EXPECT_THAT(next->loads, ElementsAre("edited", "new")) << "the lent one is not read again";
            // Lending ends before the outcome is decided.
            fresh->lender = nullptr;
            if (success) {
                // Takes ownership of the lent items: the new demo then frees "kept" as well, and
                // the running demo's item is left without an object.
                next->KeepLentItems();
                fresh.reset();
                EXPECT_THAT(freeItems, ElementsAre("kept", "edited", "new"));
                EXPECT_EQ(old->Find("kept")->object, nullptr) << "given up";
                EXPECT_THAT(old->freed, ElementsAre("object of kept")) << "once";
            } else {
                // Without KeepLentItems, the new demo frees only what it loaded itself.
                fresh.reset();
                EXPECT_THAT(freeItems, ElementsAre("edited", "new")) << "the borrowed object stays the lender's";
                EXPECT_EQ(old->Find("kept")->object.get(), kept);
                EXPECT_TRUE(old->freed.empty());
            }
        }
    }
}

namespace {

// Textures, and scenes whose objects point into the texture of their name, as a scene's
// materials do; a scene "merge-X" copies the scene X (its texture too) and lets go of it.
// Loads and ends go to logs that outlive the demos.
struct Made {
    Made(std::string n, std::vector<std::string>& l) : name(std::move(n)), ends(l) {}
    ~Made() { ends.push_back(name); }
    std::string name;
    std::vector<std::string>& ends;
    // The texture this object points into; null for textures.
    const Made* texture = nullptr;
};

class Kind : public cZELTdatacollector {
public:
    Kind(std::string kind, std::vector<std::string>& loads, std::vector<std::string>& ends)
        : cZELTdatacollector(std::move(kind)), loads(loads), ends(ends) {}
    ~Kind() override { FreeAllItems(); }
    // Returns a maker for ObtainCollector. loads and ends are captured by reference, so both logs
    // must outlive every collector made.
    static std::function<std::unique_ptr<cZELTdatacollector>()> Maker(std::string kind, std::vector<std::string>& loads,
                                                                        std::vector<std::string>& ends) {
        return [kind, &loads, &ends] { return std::make_unique<Kind>(kind, loads, ends); };
    }
    int LoadItem(_tCollectorItem& item) override {
        loads.push_back(name + " " + item.key);
        auto made = std::make_unique<Made>(name + " " + item.key, ends);
        // "merge-X" gets scene X through this same collector (loading it if needed), copies its
        // texture pointer and releases it. When X had no other reference it is freed, but its
        // texture stays.
        if (name == "scenes" && item.key.starts_with("merge-")) {
            const void* copied = Get(item.key.substr(6).c_str())->object.get();
            made->texture = static_cast<const Made*>(copied)->texture;
            ReleaseObject(copied);
        } else if (name == "scenes") {
            // Any other scene gets the texture of its own name from the demo's textures collector,
            // which is made on first use.
            made->texture = demo->ObtainCollector("textures", Maker("textures", loads, ends))->Get(item.key.c_str())->As<Made>();
        }
        item.object = MakeCollectorObject(std::move(made));
        return 1;
    }
    std::vector<std::string>& loads;
    std::vector<std::string>& ends;
};

}  // namespace

// A reload lends a scene only together with the textures it points into, even those it had
// through a scene it merged and let go of: they stay alive when the running demo goes. When
// such a texture changed, the scene is read again, and the texture once.
TEST(Collector, AReloadLendsItemsWithTheItemsTheyPointInto) {
    for (const bool textureChanged : {false, true}) {
        std::vector<std::string> loads, ends;
        auto running = std::make_unique<cZELTdemo>();
        cZELTdatacollector* scenes = running->ObtainCollector("scenes", Kind::Maker("scenes", loads, ends));
        const Made* merged = scenes->Get("merge-b")->As<Made>();
        scenes->Get("a");
        // Nested Get calls load in this order: merge-b, then b inside it, then b's texture, then a
        // and its texture.
        ASSERT_THAT(loads, ElementsAre("scenes merge-b", "scenes b", "textures b", "scenes a", "textures a"));
        EXPECT_THAT(ends, ElementsAre("scenes b")) << "the merged scene was let go of";
        EXPECT_EQ(merged->texture->name, "textures b");
        loads.clear();
        ends.clear();

        auto fresh = std::make_unique<cZELTdemo>();
        fresh->lender = running.get();
        // When the texture has changed, "b" is not lendable.
        fresh->lendable = [textureChanged](const _tCollectorItem& item) { return !textureChanged || item.key != "b"; };
        const Made* scene = fresh->ObtainCollector("scenes", Kind::Maker("scenes", loads, ends))->Get("merge-b")->As<Made>();
        fresh->lender = nullptr;
        // Each collector keeps what it borrowed before the running demo goes.
        for (auto& collector : fresh->collectors) collector->KeepLentItems();
        running.reset();
        if (textureChanged) {
            // merge-b cannot be lent because it points into the changed texture b, so merge-b,
            // scene b and texture b are each read once.
            EXPECT_THAT(loads, ElementsAre("scenes merge-b", "scenes b", "textures b"));
            EXPECT_THAT(ends, ElementsAre("scenes b", "scenes merge-b", "scenes a", "textures b", "textures a"));
        } else {
            EXPECT_TRUE(loads.empty()) << loads[0];
            EXPECT_EQ(scene, merged);
            EXPECT_THAT(ends, ElementsAre("scenes a", "textures a")) << "only what the new demo does not have";
        }
        const cZELTdatacollector* textures = fresh->FindCollector("textures");
        ASSERT_TRUE(textures && textures->Find("b"));
        EXPECT_EQ(scene->texture, textures->Find("b")->As<Made>()) << "the texture the new demo holds";
        ends.clear();
        fresh.reset();
        // Destroying the new demo frees the merged scene and the texture it points into.
        EXPECT_THAT(ends, ElementsAre("scenes merge-b", "textures b"));
    }
}
