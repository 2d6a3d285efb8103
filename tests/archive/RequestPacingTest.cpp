// The pace of a sync's requests: free until enough pages brought few items, then apart.
#include <gtest/gtest.h>

#include "RequestPacing.h"

namespace {

TEST(RequestPacing, ThinPagesSpaceTheRequestsThatFollowThem) {
    constexpr bigtime_t kGap = RequestPacing::kGap;
    RequestPacing pacing;
    bigtime_t now = 1000000;
    // Full pages, and one thin page short of enough, leave every request free.
    for (int page = 0; page < 27; page++) {
        EXPECT_EQ(pacing.DelayAt(now), 0) << page;
        pacing.Sent(now);
        pacing.PageCame(page % 3 == 0 ? RequestPacing::kThinPageItems - 1
                                      : RequestPacing::kThinPageItems);
        now += 10;
    }
    pacing.PageCame(0);
    EXPECT_EQ(pacing.DelayAt(now), kGap - 10);
    EXPECT_EQ(pacing.DelayAt(now + kGap), 0);
    pacing.Sent(now + kGap);
    EXPECT_EQ(pacing.DelayAt(now + kGap + 1), kGap - 1);
    // Full pages later do not lift it.
    pacing.PageCame(100);
    EXPECT_EQ(pacing.DelayAt(now + kGap + 1), kGap - 1);
}

}  // namespace
