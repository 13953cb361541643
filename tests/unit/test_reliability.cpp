// Outside data that lies about itself: a stored image read from a file says its own width
// and height, and drawing it must stay inside the buffer it was read into.
#include <cstring>

#include "headless_fixture.h"
#include "shell/shell.h"

TEST(Reliability, ImageClaimingMoreRowsThanItsBufferHoldsDrawsOnlyTheRowsHeld) {
  HeadlessRun run;
  CLEARDEVICE();
  // A 16-pixel-wide image in colour 15 whose header claims 65536 rows: a row takes
  // 4 planes x 2 bytes, so the 20000-byte buffer holds (20000 - 4) / 8 = 2499 of them.
  std::memset(shell::state().VSRB, 0xFF, sizeof shell::state().VSRB);
  shell::state().VSRB[0] = 15, shell::state().VSRB[1] = 0, shell::state().VSRB[2] = 0xFF,
  shell::state().VSRB[3] = 0xFF;
  PUTIMAGE(10, 0, shell::state().VSRB, COPYPUT);
  for (int y = 0; y <= GETMAXY(); y += 53) EXPECT_EQ(GETPIXEL(17, y), 15) << y;
  EXPECT_EQ(GETPIXEL(26, 5), 0);

  // With the same header over a short buffer only its whole rows are drawn.
  CLEARDEVICE();
  PUTIMAGE(10, 0, shell::state().VSRB, COPYPUT, 4 + 8 * 3 + 5);
  EXPECT_EQ(GETPIXEL(10, 2), 15);
  EXPECT_EQ(GETPIXEL(10, 3), 0);
  PUTIMAGE(10, 100, shell::state().VSRB, COPYPUT, 3);  // not even a header: nothing
  EXPECT_EQ(GETPIXEL(10, 100), 0);
  std::memset(shell::state().VSRB, 0, sizeof shell::state().VSRB);
}
