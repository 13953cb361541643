// Outside data that lies about itself: a stored image read from a file says its own width
// and height, and drawing it must stay inside the buffer it was read into.
#include <cstring>

#include "common/common.h"
#include "headless_fixture.h"

TEST(Reliability, ImageClaimingMoreRowsThanItsBufferHoldsDrawsOnlyTheRowsHeld) {
  HeadlessRun run;
  CLEARDEVICE();
  // A 16-pixel-wide image in colour 15 whose header claims 65536 rows: a row takes
  // 4 planes x 2 bytes, so the 20000-byte buffer holds (20000 - 4) / 8 = 2499 of them.
  std::memset(common::state().VSRB, 0xFF, sizeof common::state().VSRB);
  common::state().VSRB[0] = 15, common::state().VSRB[1] = 0, common::state().VSRB[2] = 0xFF,
  common::state().VSRB[3] = 0xFF;
  PUTIMAGE(10, 0, common::state().VSRB, COPYPUT);
  for (int y = 0; y <= GETMAXY(); y += 53) EXPECT_EQ(GETPIXEL(17, y), 15) << y;
  EXPECT_EQ(GETPIXEL(26, 5), 0);

  // With the same header over a short buffer only its whole rows are drawn.
  CLEARDEVICE();
  PUTIMAGE(10, 0, common::state().VSRB, COPYPUT, 4 + 8 * 3 + 5);
  EXPECT_EQ(GETPIXEL(10, 2), 15);
  EXPECT_EQ(GETPIXEL(10, 3), 0);
  PUTIMAGE(10, 100, common::state().VSRB, COPYPUT, 3);  // not even a header: nothing
  EXPECT_EQ(GETPIXEL(10, 100), 0);
  std::memset(common::state().VSRB, 0, sizeof common::state().VSRB);
}
