// The syncs behind a writer: a failure one of them met reaches the file's own sync, and a
// descriptor is settled only once no sync uses it any more.
#include "platform/sync_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/file_io.h"

namespace {

std::atomic<int> syncsDone{0};

int failingSync(int) {
  ++syncsDone;
  errno = EIO;
  return -1;
}

// Waits until the thread has made `count` syncs, so that a settle finds them done.
void waitForSyncs(int count) {
  for (int i = 0; i < 400 && syncsDone.load() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int slowSync(int) {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ++syncsDone;
  return 0;
}

TEST(SyncBehind, AFailureReachesTheNextSettleOnceAndNoOtherDescriptor) {
  syncsDone = 0;
  requestSyncBehind(1000, failingSync);
  requestSyncBehind(1001, slowSync);
  waitForSyncs(2);
  EXPECT_EQ(settleSyncBehind(1000), EIO);
  EXPECT_EQ(settleSyncBehind(1000), 0) << "settled: the descriptor is forgotten";
  EXPECT_EQ(settleSyncBehind(1001), 0);
  EXPECT_EQ(settleSyncBehind(1002), 0) << "never asked for";
}

TEST(SyncBehind, SettlingWaitsForTheSyncUnderWay) {
  syncsDone = 0;
  requestSyncBehind(1003, slowSync);
  // Let the thread take it up, so the settle below finds it under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(settleSyncBehind(1003), 0);
  EXPECT_EQ(syncsDone.load(), 1);
}

// Through the platform's own calls: the file's sync and close after syncs behind, and the
// bytes are all there.
TEST(SyncBehind, PlatformSyncAndCloseAfterSyncsBehind) {
  if (platformFileHooks.syncBehind == nullptr) GTEST_SKIP() << "no sync behind here";
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string block(1 << 16, 'x');
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(platformFileHooks.write(file, block.data(), block.size()));
    ASSERT_TRUE(platformFileHooks.flush(file));
    platformFileHooks.syncBehind(file);
  }
  EXPECT_TRUE(platformFileHooks.sync(file));
  EXPECT_EQ(std::ftell(file), 8L << 16);
  EXPECT_TRUE(platformFileHooks.close(file));
}

}  // namespace
