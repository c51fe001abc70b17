/*
 * Checks the store that lends, keeps and takes back admin numbers, at the top of the unsigned
 * range and under eight threads. The first test starts with three numbers left, so that each later
 * request must reuse a returned number or throw. The second lends and returns on all threads at
 * once, then compares what they still hold.
 */
#include <QelBase/internal/AdminNumbers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <thread>
#include <vector>

#include "JoinedThread.h"

namespace QEL_BASE {
namespace {

TEST(AdminNumbers, GivesNoLiveNumberTwicePastTheTop) {
  AdminNumbers numbers(UINT_MAX - 2);
  const unsigned int lent = numbers.Lend();
  const unsigned int kept = numbers.Keep();
  const unsigned int last = numbers.Lend();
  EXPECT_EQ(std::set({lent, kept, last}), std::set({UINT_MAX - 2, UINT_MAX - 1, UINT_MAX}));
  EXPECT_THROW(numbers.Lend(), std::length_error);
  EXPECT_THROW(numbers.Keep(), std::length_error);

  // Again and again, as a server that makes an admin for each request.
  for (int round = 0; round < 1000; ++round) {
    // This is the one free number, so Lend has no other to give.
    numbers.Return(lent);
    EXPECT_EQ(numbers.Lend(), lent);
  }
  numbers.Return(last);
  EXPECT_EQ(numbers.Keep(), last);
  EXPECT_THROW(numbers.Lend(), std::length_error);
}

TEST(AdminNumbers, ThreadsGetNumbersOfTheirOwn) {
  AdminNumbers numbers;
  constexpr int kThreads = 8;
  constexpr int kEach = 2000;
  std::vector<std::vector<unsigned int>> held(kThreads);
  {
    std::vector<JoinedThread> threads;
    threads.reserve(kThreads);
    for (auto& mine : held) {
      threads.emplace_back([&] {
        // Each keeps every other number, so that numbers come back while others go out.
        for (int i = 0; i < kEach; ++i) {
          mine.push_back(numbers.Lend());
          if (i % 2 == 1) {
            numbers.Return(mine[mine.size() - 2]);
            mine.erase(mine.end() - 2);
          }
        }
      });
    }
  }
  std::set<unsigned int> live;
  for (const auto& mine : held) live.insert(mine.begin(), mine.end());
  // A number held twice would merge in the set and bring the count below 8 * 2000 / 2 = 8,000.
  EXPECT_EQ(live.size(), static_cast<std::size_t>(kThreads * kEach / 2));
  // Just before a return, a thread holds at most 1,001 numbers, so with reuse none needs to pass 8
  // * 1,001 = 8,008, though 16,000 are lent.
  EXPECT_LE(*live.rbegin(), static_cast<unsigned int>(kThreads * (kEach / 2 + 1)));
}

}  // namespace
}  // namespace QEL_BASE
