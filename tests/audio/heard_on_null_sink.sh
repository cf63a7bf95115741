#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays generated recordings through WavPlayer into a private PulseAudio null sink, records the
# sink's monitor and checks with sox what came out.
#   heard_on_null_sink.sh PLAY_RECORDINGS CASE
# CASE: whole      a mono tone is heard from its first sample to its last, at half amplitude,
#                  equally on both channels;
#       replaced   a second file started during the first stops it and is heard whole;
#       unplayable a file that is not a WAV is skipped and the next one plays whole;
#       cycles     a file that is not a WAV, then a short recording heard to its end, then the
#                  process ends: 50 times in a row, in four such loops at once, none aborting.
set -euo pipefail

player=$1
case_name=$2

work=$(mktemp -d)
pa_pid=
rec_pid=
cleanup() {
  [ -n "$rec_pid" ] && kill -INT "$rec_pid" 2>/dev/null && wait "$rec_pid" 2>/dev/null
  [ -n "$pa_pid" ] && kill "$pa_pid" 2>/dev/null && wait "$pa_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

# A sound server of our own: fresh runtime folder and home, no autospawned daemons.
export HOME=$work XDG_RUNTIME_DIR=$work/runtime PULSE_CLIENTCONFIG=$work/client.conf
unset PULSE_SERVER PULSE_SINK
mkdir -m 700 "$XDG_RUNTIME_DIR"
echo "autospawn = no" >"$PULSE_CLIENTCONFIG"

# norewinds: a rewinding null sink takes back audio the monitor has already recorded, which
# loses part of any stream (paplay's too); without rewinds the monitor hears what was played.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-level=error \
  --enable-memfd=no --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1" &
pa_pid=$!

wait_for() {  # up to 30 s
  for _ in $(seq 600); do eval "$1" >/dev/null 2>&1 && return 0; sleep 0.05; done
  fail "timed out waiting for: $1"
}
wait_for "pactl info"
pactl set-default-sink testsink

# Test recordings. A cosine starts and ends at its peak, so every sample of it is above the
# silence threshold and the heard span can be counted to the sample.
sox -n -r 44100 -c 1 -b 16 "$work/mono.wav" synth 1 sine 440 0 25 vol 0.5
sox -n -r 44100 -c 2 -b 16 "$work/first.wav" synth 1 sine 440 0 25 vol 0.5
sox -n -r 44100 -c 2 -b 16 "$work/second.wav" synth 0.5 sine 880 0 25 vol 0.8
echo "not a recording" >"$work/text.wav"

record_while() {
  parecord --device=testsink.monitor --file-format=wav --latency-msec=20 "$work/rec.wav" &
  rec_pid=$!
  wait_for '[ -n "$(pactl list short source-outputs)" ]'
  timeout 30 "$player" "$@" || fail "the player ended with status $?"
  # The player ends once the sink has played the last sample; the monitor's recording is let
  # run on until it holds a quarter of a second more (16-bit stereo), so that it has that too.
  local recorded
  recorded=$(stat -c %s "$work/rec.wav")
  wait_for "[ \$(stat -c %s '$work/rec.wav') -ge $((recorded + 44100 * 4 / 4)) ]"
  kill -INT "$rec_pid"
  wait "$rec_pid" || true
  rec_pid=
  # The span from the first to the last sample above -46 dB, in heard.wav.
  sox "$work/rec.wav" "$work/heard.wav" silence 1 1 0.5% reverse silence 1 1 0.5% reverse
}

samples() { soxi -s "$1"; }
stat_of() {  # stat_of FILE NAME [EFFECT...]: one figure of sox's stat, e.g. "Maximum amplitude"
  local file=$1 name=$2
  shift 2
  sox "$file" -n "$@" stat 2>&1 | awk -F: -v n="$name" '$1 ~ n { gsub(/ /, "", $2); print $2 }'
}
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && -d <= t) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }

expect_whole_at_half() {  # expect_whole_at_half FILE: heard.wav is FILE at half amplitude
  local file=$1 heard_samples file_samples
  heard_samples=$(samples "$work/heard.wav")
  file_samples=$(samples "$file")
  echo "samples heard / samples in the file: $heard_samples / $file_samples"
  near "$heard_samples" "$file_samples" 2 || fail "heard $heard_samples of $file_samples samples"
  local peak rms
  peak=$(stat_of "$file" "Maximum amplitude" remix 1)
  rms=$(stat_of "$file" "RMS +amplitude" remix 1)
  for channel in 1 2; do
    local peak_ratio rms_ratio
    peak_ratio=$(ratio "$(stat_of "$work/heard.wav" "Maximum amplitude" remix $channel)" "$peak")
    rms_ratio=$(ratio "$(stat_of "$work/heard.wav" "RMS +amplitude" remix $channel)" "$rms")
    echo "channel $channel: peak $peak_ratio, RMS $rms_ratio of the file's"
    near "$peak_ratio" 0.5 0.01 || fail "channel $channel peaked at $peak_ratio of the file's peak"
    near "$rms_ratio" 0.5 0.01 || fail "channel $channel RMS was $rms_ratio of the file's RMS"
  done
}

case $case_name in
  whole)
    record_while "$work/mono.wav"
    expect_whole_at_half "$work/mono.wav"
    ;;
  replaced)
    record_while "$work/first.wav" 300 "$work/second.wav"
    second_samples=$(samples "$work/second.wav")
    heard_samples=$(samples "$work/heard.wav")
    echo "heard span: $heard_samples samples; the second file: $second_samples"
    # The first file is heard until the second starts, 300 ms in (late timers allowed for).
    [ "$heard_samples" -gt "$second_samples" ] || fail "the first file was not heard"
    [ "$heard_samples" -lt $((second_samples + 44100 * 6 / 10)) ] ||
      fail "sound went on after the second file had ended"
    # The last half second is the second file alone, whole, at half amplitude.
    sox "$work/heard.wav" "$work/tail.wav" trim "-${second_samples}s"
    mv "$work/tail.wav" "$work/heard.wav"
    near "$(ratio "$(stat_of "$work/heard.wav" "Maximum amplitude")" \
                  "$(stat_of "$work/second.wav" "Maximum amplitude")")" 0.5 0.01 ||
      fail "the two files were mixed"
    expect_whole_at_half "$work/second.wav"
    ;;
  unplayable)
    record_while "$work/text.wav" 100 "$work/mono.wav"
    expect_whole_at_half "$work/mono.wav"
    ;;
  cycles)
    sox -n -r 44100 -c 2 -b 16 "$work/short.wav" synth 0.05 sine 440 vol 0.5
    cycle() {
      for i in $(seq 50); do
        timeout 30 "$player" "$work/text.wav" 0 "$work/short.wav" ||
          { echo "cycle $i ended with status $?" >&2; return 1; }
      done
    }
    loops=()
    for _ in 1 2 3 4; do
      cycle &
      loops+=($!)
    done
    for loop in "${loops[@]}"; do wait "$loop" || fail "a player did not end well"; done
    ;;
  *) fail "unknown case" ;;
esac
echo "PASS ($case_name)"
