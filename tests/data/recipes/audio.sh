# Audio frames and the resampler.
# Raw signed 16-bit 48 kHz six channels in the library's order
# (FL FR FC LFE SL SR), a distinct tone on each channel, quarter of a second.
make audio_tones_51_48k.s16 -f lavfi \
  -i "aevalsrc=0.30*sin(2*PI*220*t)|0.25*sin(2*PI*330*t)|0.20*sin(2*PI*440*t)|0.10*sin(2*PI*55*t)|0.15*sin(2*PI*550*t)|0.12*sin(2*PI*660*t):s=48000:c=5.1(side):d=0.25" \
  -f s16le
