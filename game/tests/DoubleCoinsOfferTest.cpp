// The win screen's offer to double the level's coins: shown only when someone offers the video,
// taken once, paid once, and saying so when no video came.

#include <gtest/gtest.h>

#include "game/CoinsPanel.h"
#include "game/DoubleCoinsOffer.h"
#include "game/EndScreenController.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

class DoubleCoins : public ::testing::Test {
protected:
    DoubleCoinsOffer& Offer() {
        return *EndScreenController::Instance()->winScreen->GetComponent<DoubleCoinsOffer>();
    }
    bool ButtonShown() { return Offer().button->gameObject().activeInHierarchy(); }
    void Win() {
        CoinsPanel::Instance()->AddCoins(7);
        EndScreenController::Instance()->Finish(true);
        level_.engine.Step(LevelFixture::frame);
    }
    LevelFixture level_;
    int taken_ = 0;
};

TEST_F(DoubleCoins, WithoutAnOfferTheButtonStaysHidden) {
    Win();
    EXPECT_TRUE(EndScreenController::Instance()->winScreen->activeInHierarchy());
    EXPECT_FALSE(ButtonShown());
}

TEST_F(DoubleCoins, ARewardDoublesTheCoinsOnce) {
    Offer().OfferTaken += [this] { ++taken_; };
    Win();
    ASSERT_TRUE(ButtonShown());
    Offer().Take();
    Offer().Take();
    EXPECT_EQ(taken_, 1);
    EXPECT_FALSE(Offer().button->interactable());
    Offer().Reward();
    Offer().Reward();
    EXPECT_EQ(CoinsPanel::Instance()->Coins(), 14);
    EXPECT_FALSE(ButtonShown());
}

TEST_F(DoubleCoins, NoVideoKeepsTheCoinsAndSaysSo) {
    Offer().OfferTaken += [this] { ++taken_; };
    Win();
    Offer().Reward();  // not taken: no payout
    EXPECT_EQ(CoinsPanel::Instance()->Coins(), 7);
    Offer().Take();
    Offer().Decline();
    Offer().Reward();  // an answer after the decline is not heard
    EXPECT_EQ(CoinsPanel::Instance()->Coins(), 7);
    EXPECT_EQ(Offer().label->text(), "No video right now");
    EXPECT_TRUE(ButtonShown());
    EXPECT_FALSE(Offer().button->interactable());
}

}  // namespace
}  // namespace Game
