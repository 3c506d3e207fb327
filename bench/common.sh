# What the bench scripts share, sourced from the project's root.

# Builds the converter they time (RelWithDebInfo, in build/) and sets $ours
# to it.
ze_build_converter() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$(nproc)" --target duvizeziru_cli >/dev/null
  ours=$PWD/build/bin/duvizeziru
}
