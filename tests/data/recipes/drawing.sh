# Fixtures of the drawing and export tests.
# One 64x48 test-pattern picture as raw planar YUV 4:2:0 (4,608 bytes).
make drawing_testsrc_64x48.yuv -f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1 \
  -pix_fmt yuv420p -f rawvideo
