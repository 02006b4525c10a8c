#!/usr/bin/env bash
# Installs the packages, builds, starts the stand-in server with its demo database on 127.0.0.1
# and runs the client against it. Without a display the client runs under xvfb-run, logs in with
# the demo account and writes a screenshot of its main window.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD=${VELMOR_BUILD_DIR:-build}
RUN="$ROOT/run"
PORT=${VELMOR_PORT:-2211}
mkdir -p "$RUN"
if [ ! -f "$RUN/vlserver.ini" ]; then
  cat > "$RUN/vlserver.ini" <<INI
[Server]
Address=127.0.0.1
Port=$PORT
Database=vlserver.db
[Demo]
User=demo
Password=velmor
ViewerUser=viewer
ViewerPassword=viewer
INI
fi
PORT=$(sed -n 's/^Port=//p' "$RUN/vlserver.ini" | head -n1)
cat > "$ROOT/$BUILD/src/VLclient.ini" <<INI
[Connection]
VLServerHost=127.0.0.1
VLServerPort=$PORT
DB_Name=velmor_demo
INI
"$ROOT/$BUILD/server/vlserver" --config "$RUN/vlserver.ini" --no-console > "$RUN/vlserver.log" 2>&1 &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q "vlserver:" "$RUN/vlserver.log" 2>/dev/null && break
  kill -0 $SERVER_PID 2>/dev/null || { cat "$RUN/vlserver.log"; exit 1; }
  sleep 0.1
done
echo "Сервер запущен: 127.0.0.1:$PORT (журнал: $RUN/vlserver.log). Демо-пользователь: demo, пароль: velmor"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$ROOT/$BUILD/src/velmor"
else
  echo "Дисплей не найден: клиент запускается под xvfb-run, снимок окна будет сохранён в $RUN/velmor-main.png"
  printf 'velmor\n' > "$RUN/demo.pass"
  chmod 600 "$RUN/demo.pass"
  xvfb-run -a -s "-screen 0 1400x900x24" "$ROOT/$BUILD/src/velmor" --user demo --password-file "$RUN/demo.pass" \
    --screenshot "$RUN/velmor-main.png"
  echo "Снимок главного окна: $RUN/velmor-main.png"
fi
