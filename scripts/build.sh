#!/usr/bin/env bash
# Configures and builds the release tree in build/, then runs the main job: the engine
# benchmark's built-in sample scene through the scene optimizer (bench/SampleScene.cpp).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build"
"$top/build/bin/engine_bench" --sample
