#!/usr/bin/env bash
# ONNX Runtime (native library and headers) from its NuGet package, restored
# with the dotnet CLI into third_party/nuget when it is not there yet.
set -euo pipefail
cd "$(dirname "$0")/../.."
version=1.31.1
dir=third_party/nuget
lib="$dir/microsoft.ml.onnxruntime/$version/runtimes/linux-x64/native/libonnxruntime.so"
if [ -f "$lib" ]; then exit 0; fi
if ! command -v dotnet >/dev/null 2>&1; then
  echo "[setup] the dotnet CLI is needed to fetch ONNX Runtime $version from NuGet" >&2
  exit 1
fi
mkdir -p "$dir"
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp scripts/onnxruntime/onnxruntime.csproj "$work/"
dotnet restore "$work/onnxruntime.csproj" --packages "$(pwd)/$dir" --verbosity quiet
test -f "$lib" || { echo "[setup] ONNX Runtime restore did not produce $lib" >&2; exit 1; }
