# The converter's demo sample: MPEG-2 video, 5.1 AC-3 audio and a text
# subtitle track, DVD-sized, four seconds.
if ! made demo-sample.mkv; then
  cat > demo-sample.srt <<'SRT'
1
00:00:00,500 --> 00:00:02,000
Hello from the demo sample

2
00:00:02,200 --> 00:00:03,800
Second subtitle line
SRT
  ff -f lavfi -i "testsrc2=size=720x480:rate=30000/1001:duration=4" \
     -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=4" \
     -i demo-sample.srt \
     -filter_complex "[1:a]pan=5.1|FL=c0|FR=c0|FC=c0|LFE=0.1*c0|BL=c0|BR=c0[a]" \
     -map 0:v -map "[a]" -map 2:s \
     -c:v mpeg2video -b:v 1000k -g 15 -bf 2 -c:a ac3 -b:a 192k -c:s srt \
     -metadata:s:s:0 language=eng demo-sample.mkv
  rm -f demo-sample.srt
fi
