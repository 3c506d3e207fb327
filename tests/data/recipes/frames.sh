# Video frame fixtures: a few lossless frames of a moving test pattern, so a
# decoded picture equals what the ffmpeg CLI reads from the same file.
make frames_testsrc_176x144.mkv -f lavfi -i testsrc2=size=176x144:rate=25 \
  -frames:v 3 -pix_fmt yuv420p -c:v ffv1
