# Sources for the converter's end-to-end tests: two seconds each, small.
for rate in 24000/1001 25 30000/1001; do
  name="converter_rate_$(echo "$rate" | tr '/' '_').mp4"
  make "$name" -f lavfi -i "testsrc=size=160x120:rate=$rate:duration=2" \
    -f lavfi -i "sine=frequency=600:sample_rate=48000:duration=2" \
    -c:v libx264 -preset ultrafast -g 12 -pix_fmt yuv420p -c:a aac -b:a 64k -shortest
done
make converter_video_only.mkv -f lavfi -i "testsrc=size=160x120:rate=25:duration=2" \
  -c:v mpeg4 -q:v 5
make converter_audio_only.mp3 -f lavfi -i "sine=frequency=500:sample_rate=44100:duration=2" \
  -c:a libmp3lame -b:a 64k
