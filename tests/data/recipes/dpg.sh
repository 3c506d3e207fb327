# DPG output: a short real clip to convert (4:3 picture at 15 frames per
# second, the rate DS players like; a stereo tone at 44.1 kHz, which the
# muxer resamples to the DPG profile's 32 kHz).
make dpg_clip.mkv -f lavfi -i "testsrc2=size=320x240:rate=15:duration=1.6" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1.6" \
  -ac 2 -c:v mpeg4 -q:v 20 -g 8 -c:a flac -sample_fmt s16
