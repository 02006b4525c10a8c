#!/usr/bin/env bash
# Installs the packages, builds, starts the stand-in server with its demo database on 127.0.0.1
# and runs the client against it. Without a display the client runs under xvfb-run, logs in with
# the demo account (password file run/demo.pass) and writes a screenshot of its main window.
# A start of the client that fails (settings, connection, login) is reported and ends the
# script with the client's exit code.
#   VELMOR_PORT       port of the server on the first run (default 2211; 0: any free port)
#   VELMOR_RUN_DIR    folder of the server's settings, database and logs (default run/)
#   VELMOR_SKIP_BUILD=1  use the build as it is (no package install, no build)
#   VELMOR_SCREEN     size of the virtual screen without a display (default 1400x900)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
# The settings, the database and the password file are the owner's only.
umask 077
if [ "${VELMOR_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh
fi
BUILD=${VELMOR_BUILD_DIR:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
RUN=${VELMOR_RUN_DIR:-$ROOT/run}
PORT=${VELMOR_PORT:-2211}
mkdir -p "$RUN"
chmod 700 "$RUN"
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
SecondUser=demo2
SecondPassword=demo2
INI
fi
chmod 600 "$RUN/vlserver.ini"
# A small sample of the other drawing program's databases for "Имп Марвост" (layout in
# docs/ARCHITECTURE.md, "Exchange files").
if ! grep -q '^MarvostDir=' "$RUN/vlserver.ini"; then
  printf '[Import]\nMarvostDir=marvost\n' >> "$RUN/vlserver.ini"
fi
if [ ! -d "$RUN/marvost" ]; then
  mkdir -p "$RUN/marvost"
  python3 - "$RUN/marvost" <<'PY'
import sqlite3, struct, sys
def xyb(*v): return struct.pack('<%di' % len(v), *[round(x * 1000) for x in v])
def db(name, script, rows):
    c = sqlite3.connect(f'{sys.argv[1]}/{name}.sqlite')
    c.executescript(script)
    for sql, data in rows: c.executemany(sql, data)
    c.commit(); c.close()
db('MV_NEW_base', 'CREATE TABLE STREETS (ID INTEGER PRIMARY KEY, NAME TEXT, SOCR TEXT);'
   'CREATE TABLE HOUSES (ID INTEGER PRIMARY KEY, ID_STREET INTEGER, NUM TEXT, KORP TEXT);',
   [('INSERT INTO STREETS VALUES (?,?,?)', [(1, 'Заводская', 'ул'), (2, 'Речной', 'пер')]),
    ('INSERT INTO HOUSES VALUES (?,?,?,?)', [(1, 1, '1', ''), (2, 1, '3', '1'), (3, 2, '7', '')])])
db('MV_NEW_cn', 'CREATE TABLE LAYERS (NUM INTEGER PRIMARY KEY, NAME TEXT);',
   [('INSERT INTO LAYERS VALUES (?,?)', [(1, 'Кварталы Марвост'), (2, 'Проезды Марвост')])])
db('MV_NEW_Twn', 'CREATE TABLE GRAPH (NUM INTEGER PRIMARY KEY, DLEVEL INTEGER, CLOSE INTEGER, ICOLOUR INTEGER, '
   'ICOLBOUM INTEGER, WIDTH REAL, USEORDER INTEGER, XYB BLOB);'
   'CREATE TABLE TEXTS (NUM INTEGER PRIMARY KEY, NAME TEXT, XCENTER REAL, YCENTER REAL, DLEVEL INTEGER, ICOLTEXT INTEGER, XYB BLOB);',
   [('INSERT INTO GRAPH VALUES (?,?,?,?,?,?,?,?)',
     [(1, 1, 1, 0xC0E0C0, 0x408040, 1, 1, xyb(0, 0, 120, 0, 120, 80, 0, 80, 0, 0)),
      (2, 2, 0, 0, 0x808080, 3, 2, xyb(-20, 100, 140, 100))]),
    ('INSERT INTO TEXTS VALUES (?,?,?,?,?,?,?)', [(1, 'ул. Заводская', 60, 110, 2, 0x000080, xyb(0, 110, 120, 110))])])
PY
fi
rm -f "$RUN/vlserver.port"
"$BUILD/server/vlserver" --config "$RUN/vlserver.ini" --port-file "$RUN/vlserver.port" --no-console > "$RUN/vlserver.log" 2>&1 &
SERVER_PID=$!
# The demo's web backgrounds (stored hidden) ask the tile and WMS stand-in on 127.0.0.1:8765.
TILES_PID=
if python3 -c 'import socket; socket.socket().bind(("127.0.0.1", 8765))' 2>/dev/null; then
  python3 scripts/tile-stand-in.py --port 8765 > "$RUN/tile-stand-in.log" 2>&1 &
  TILES_PID=$!
fi
trap 'kill $SERVER_PID $TILES_PID 2>/dev/null || true' EXIT
# A new demo database (schema, demo data, password hashes) takes seconds on a loaded machine.
for _ in $(seq 600); do
  [ -s "$RUN/vlserver.port" ] && break
  if ! kill -0 $SERVER_PID 2>/dev/null; then
    echo "Сервер не запущен:" >&2
    cat "$RUN/vlserver.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$RUN/vlserver.port" ]; then
  echo "Сервер не начал принимать подключения за 60 с (журнал: $RUN/vlserver.log)" >&2
  exit 1
fi
PORT=$(cat "$RUN/vlserver.port")
# The outage notification exchange on this computer: the folder the dialling system reads
# (notification files) and the one it answers in (reports), the demo users' settings pointing
# at them, and the report of the demo's notified damage.
mkdir -p "$RUN/disp/incoming" "$RUN/disp/outgoing"
python3 - "$RUN" <<'PY'
import json, sqlite3, sys, time
run = sys.argv[1]
db = sqlite3.connect(f'{run}/vlserver.db', timeout=30)
for uid, params in db.execute("SELECT Id, Params FROM Users WHERE Login IN ('demo', 'demo2', 'viewer')").fetchall():
    try:
        p = json.loads(params) if params else {}
    except ValueError:
        p = {}
    if p.get('Disp_IncomingPath'):
        continue
    p.update({'Disp_NeedCall': True, 'Disp_IncomingPath': f'{run}/disp/incoming', 'Disp_OutgoingPath': f'{run}/disp/outgoing'})
    db.execute('UPDATE Users SET Params = ? WHERE Id = ?', (json.dumps(p, ensure_ascii=False), uid))
db.commit()
for (dam,) in db.execute('SELECT Id FROM UchDam WHERE IdObject = 1 AND FromPassport = 0 AND CallStatus = 1').fetchall():
    name = f'{run}/disp/outgoing/notify_{dam}_report.csv'
    try:
        open(name, 'x', encoding='utf-8', newline='').write(
            'Record number;Full name;Contact type;Contact value;Notification time;Status;Success\r\n'
            '1;Жилой дом ул. Северная, 1;phone;8 (4822) 10-20-30;2024-12-03 07:05;ANSWER;YES\r\n'
            '1;Жилой дом ул. Северная, 1;sms;8 900 111 22 33;2024-12-03 07:05;DELIVERED;YES\r\n'
            '2;Школа ул. Северная, 3;phone;8 (4822) 40-50-60;2024-12-03 07:06;NOANSWER;NO\r\n')
    except FileExistsError:
        pass
PY
cat > "$RUN/VLclient.ini" <<INI
[Connection]
VLServerHost=127.0.0.1
VLServerPort=$PORT
DB_Name=velmor_demo
[Service]
ShowHiddenActions=1
INI
echo "Сервер запущен: 127.0.0.1:$PORT (журнал: $RUN/vlserver.log). Демо-пользователи: demo/velmor, demo2/demo2, viewer/viewer"

# Tells why the client ended, by its exit code.
report() {
  case "$1" in
    0) return 0 ;;
    2) echo "Клиент не запущен: ошибка в файле настроек $RUN/VLclient.ini или в файле пароля (код 2)" >&2 ;;
    3) echo "Клиент не подключился к серверу 127.0.0.1:$PORT (код 3); журнал сервера: $RUN/vlserver.log" >&2 ;;
    4) echo "Вход не выполнен: сервер отклонил имя пользователя или пароль${2:+ из файла $2} (код 4)" >&2 ;;
    *) echo "Клиент завершился с ошибкой (код $1)" >&2 ;;
  esac
  exit "$1"
}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  code=0
  "$BUILD/src/velmor" --ini "$RUN/VLclient.ini" || code=$?
  report "$code"
else
  echo "Дисплей не найден: клиент запускается под xvfb-run, снимок окна будет сохранён в $RUN/velmor-main.png"
  # The demo password, unless a password file is there already.
  [ -f "$RUN/demo.pass" ] || printf 'velmor\n' > "$RUN/demo.pass"
  chmod 600 "$RUN/demo.pass"
  code=0
  # No session bus on a virtual screen: Qt's accessibility bridge would otherwise start dbus's
  # autolaunch, which may wait for ever.
  DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:} \
  xvfb-run -a -s "-screen 0 ${VELMOR_SCREEN:-1400x900}x24" "$BUILD/src/velmor" --ini "$RUN/VLclient.ini" --user demo \
    --password-file "$RUN/demo.pass" --screenshot "$RUN/velmor-main.png" || code=$?
  report "$code" "$RUN/demo.pass"
  echo "Снимок главного окна: $RUN/velmor-main.png"
fi
