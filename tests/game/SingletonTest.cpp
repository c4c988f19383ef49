#include <gtest/gtest.h>

#include "game/core/Singleton.h"
#include "tests/game/GameFixture.h"

namespace th {
namespace {

// Counts the creation steps that went past the singleton's own.
class Counted : public Singleton<Counted> {
public:
    static inline int initialisations = 0;
    bool wasInstance = false;

protected:
    void AwakeInstance() override {
        ++initialisations;
        wasInstance = Instance() == this; // the subclass may rely on it already
    }
};

class SingletonTest : public test::ServicesEnvironment {
protected:
    void SetUp() override {
        test::ServicesEnvironment::SetUp();
        Counted::ResetInstance();
        Counted::initialisations = 0;
    }
};

TEST_F(SingletonTest, ADuplicateIsDestroyedAndItsCreationGoesNoFurther) {
    auto* first = scene().CreateObject("first")->AddComponent<Counted>();
    EXPECT_EQ(Counted::Instance(), first);
    EXPECT_EQ(Counted::initialisations, 1);
    EXPECT_TRUE(first->wasInstance);

    SceneObject* other = scene().CreateObject("other");
    auto* duplicate = other->AddComponent<Counted>();
    EXPECT_EQ(Counted::initialisations, 1) << "the duplicate's creation step stopped";
    EXPECT_TRUE(duplicate->destroyRequested());
    EXPECT_EQ(Counted::Instance(), first);
    Frame();
    EXPECT_EQ(other->GetComponent<Counted>(), nullptr);
    EXPECT_EQ(Counted::Instance(), first);

    // Two created in one batch, as a scene file does: the first one wins.
    Counted::ResetInstance();
    scene().BeginDeferAwake();
    auto* a = scene().CreateObject("a")->AddComponent<Counted>();
    scene().CreateObject("b")->AddComponent<Counted>();
    scene().EndDeferAwake();
    EXPECT_EQ(Counted::Instance(), a);
    EXPECT_EQ(Counted::initialisations, 2);
}

} // namespace
} // namespace th
