# SPDX-License-Identifier: MIT
# Shared by tools/fuzz-short.sh and tools/fuzz-long.sh (sourced, not run):
# configures and builds the libFuzzer targets with clang in their own build
# folder, writes the generated seeds, and runs one target over its seed
# folders. Run from the top of the source tree.

fuzz_dir=${KORVANE_FUZZ_BUILD:-build/fuzz}
fuzz_corpus=../shared/corpus

export ASAN_OPTIONS=${ASAN_OPTIONS:-"halt_on_error=1:detect_leaks=1"}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-"halt_on_error=1:print_stacktrace=1"}

fuzz_build() {
    tools/install-deps.sh
    CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_FUZZ=ON \
        -DKORVANE_TESTS=OFF -DKORVANE_GUI=OFF -DKORVANE_WERROR=ON >/dev/null
    cmake --build "$fuzz_dir" --target fuzz_all -j "$(nproc 2>/dev/null || echo 2)"
    rm -rf "$fuzz_dir/seeds"
    "$fuzz_dir/bin/fuzz_make_seeds" "$fuzz_dir/seeds"
    # The shipped palettes: files that readers of sprites must refuse, and
    # that the palette reader must read.
    local target pal
    for target in LoadFromStream SpriteReport ReadPaletteFile; do
        mkdir -p "$fuzz_dir/seeds/$target"
        while IFS= read -r -d '' pal; do
            cp "$pal" "$fuzz_dir/seeds/$target/shipped-$(basename "$(dirname "$pal")")-$(basename "$pal" | tr ' ' '_')"
        done < <(find "$fuzz_dir/bin/palette" -name '*.pal' -print0)
    done
}

fuzz_targets() {
    cat "$fuzz_dir/fuzz/targets.txt"
}

# fuzz_run TARGET LIBFUZZER-OPTIONS...: fuzzes with the target's growing
# corpus under the build folder first (the only folder libFuzzer writes to),
# then its generated seeds, its kept regression inputs and, for the targets
# that read whole sprite files, the shared corpus read in place. A finding is
# written to $fuzz_dir/artifacts/TARGET/ and makes the run fail. With
# fuzz_nice set, the fuzzer runs at that niceness.
fuzz_run() {
    local target=$1; shift
    local corpus="$fuzz_dir/corpus/$target" artifacts="$fuzz_dir/artifacts/$target/"
    # A target without generated seeds still gets its (empty) seed folder:
    # libFuzzer stops at a folder that does not exist.
    mkdir -p "$corpus" "$artifacts" "$fuzz_dir/seeds/$target"
    local dirs=("$corpus" "$fuzz_dir/seeds/$target")
    [ -d "tests/fuzz-regressions/$target" ] && dirs+=("tests/fuzz-regressions/$target")
    local options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts")
    [ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")
    case $target in
    LCWDecode|XORDeltaDecode|TDEncode)
        options+=(-max_len=8192) ;;
    LoadPNGFile|ReadSpriteMap|ImportPNG|ReadAseprite|ReadPaletteFormats)
        options+=(-max_len=16384) ;;
    DefaultsList|GIFWriteRoundTrip)
        options+=(-max_len=4096) ;;
    ReadPaletteFile)
        # The shared corpus holds palette files too.
        options+=(-max_len=2048)
        [ -d "$fuzz_corpus" ] && dirs+=("$fuzz_corpus") ;;
    ReadSchemeBank|ReadSchemeFile)
        # Scheme banks and files; the sprite corpus holds none.
        options+=(-max_len=16384) ;;
    ReadMix)
        # The archives of the shared corpus (the sprite files are no archives).
        options+=(-max_len=65536)
        [ -d "$fuzz_corpus/mix" ] && dirs+=("$fuzz_corpus/mix") ;;
    WriteTSRoundTrip|MakeFramePNG|WriteTDRoundTrip)
        # These touch every pixel several times: smaller files keep them fast.
        options+=(-max_len=16384)
        [ -d "$fuzz_corpus" ] && dirs+=("$fuzz_corpus") ;;
    *)
        options+=(-max_len=65536)
        [ -d "$fuzz_corpus" ] && dirs+=("$fuzz_corpus") ;;
    esac
    local launcher=()
    [ -n "${fuzz_nice:-}" ] && launcher=(nice -n "$fuzz_nice")
    "${launcher[@]}" "$fuzz_dir/bin/fuzz_$target" "${options[@]}" "$@" "${dirs[@]}"
}
