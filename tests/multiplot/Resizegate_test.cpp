#include "multiplot/Resizegate.h"

#include <gtest/gtest.h>

using namespace MultiplotLayout;

TEST(MultiplotPaging, ResizeGateLetsRestoringPass)
{
    ResizeGate gate;
    ResizeGate other;
    EXPECT_EQ(gate.Resize(true, 0), ResizeAction::FinishBuilding);
    EXPECT_EQ(gate.Resize(false, 1), ResizeAction::None);      // minimised
    EXPECT_EQ(other.Resize(false, 0), ResizeAction::Rebuild);  // windows apart
    EXPECT_EQ(gate.Resize(false, 0), ResizeAction::None);      // restored as it was
    EXPECT_EQ(gate.Resize(false, 0), ResizeAction::Rebuild);   // then resized by hand
    EXPECT_EQ(gate.Resize(false, 2), ResizeAction::Rebuild);   // maximised
    EXPECT_EQ(gate.Resize(false, 1), ResizeAction::None);
    EXPECT_EQ(gate.Resize(false, 0), ResizeAction::Rebuild);   // restored to another state
}
