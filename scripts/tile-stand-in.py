#!/usr/bin/python3
"""A small tile, WMS and geocoder stand-in on 127.0.0.1 for tests and trying by hand.

  tile-stand-in.py [--port N] [--log FILE] [--delay S]

Prints "PORT <n>" once listening (port 0 picks a free one). Every request line is appended to
the log. Paths:
  /tiles/<mode>/<z>/<x>/<y>[.png]  a 256x256 PNG coloured by the tile's parity; mode "ok" or one
      of 404, 500, empty, trunc (a PNG cut short), jpeg (a JPEG), slow (after --delay seconds)
  /wms?request=GetCapabilities    a capabilities document (layers a, b and a group)
  /wms?REQUEST=GetMap&...         a PNG of WIDTH x HEIGHT; an exception report when EXCEPTIONS is
      not the format the VERSION defines
  /maps/api/geocode/xml?address=  an answer of the first geocoder
  /1.x/?geocode=                  an answer of the second geocoder (gml-prefixed, as it sends)
  /broken/...                     a body that is not XML
  /exception/...                  an XML body that is no capabilities document
"""
import argparse
import base64
import http.server
import struct
import sys
import threading
import time
import urllib.parse
import zlib

JPEG = base64.b64decode(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxlZ2P/"
    "2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2P/wAARCAAIAAgDASIAAhEBAxEB/8QA"
    "FQABAQAAAAAAAAAAAAAAAAAAAAX/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/8QAFQEBAQAAAAAAAAAAAAAAAAAABQb/xAAUEQEAAAAAAAAAAAAAAAAAAAAA/9oA"
    "DAMBAAIRAxEAPwCKALXj/9k=")

CAPABILITIES = """<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms">
 <Service><Name>WMS</Name><Title>Стенд</Title></Service>
 <Capability>
  <Layer><Title>Все слои</Title>
   <Layer><Name>a</Name><Title>Слой А</Title><Style><Name>plain</Name><Title>Обычный</Title></Style></Layer>
   <Layer><Name>b</Name><Title>Слой Б</Title></Layer>
   <Layer><Title>Группа</Title>
    <Layer><Name>c</Name><Title>Слой В</Title></Layer>
   </Layer>
  </Layer>
 </Capability>
</WMS_Capabilities>
"""

GEOCODE_0 = """<?xml version="1.0" encoding="UTF-8"?>
<GeocodeResponse>
 <status>OK</status>
 <result><type>political</type><type>locality</type><formatted_address>Ярославль, Россия</formatted_address>
  <geometry><location><lat>57.626569</lat><lng>39.893787</lng></location></geometry></result>
 <result><type>street_address</type><formatted_address>ул. Кирова, 1</formatted_address>
  <geometry><location><lat>57.6261</lat><lng>-1</lng></location></geometry></result>
 <result><type>political</type><formatted_address>Без координат</formatted_address></result>
 <result><type>route</type><formatted_address>Плохие числа</formatted_address>
  <geometry><location><lat>abc</lat><lng>39.9</lng></location></geometry></result>
</GeocodeResponse>
"""

GEOCODE_1 = """<?xml version="1.0" encoding="UTF-8"?>
<ymaps xmlns="http://maps.yandex.ru/ymaps/1.x" xmlns:gml="http://www.opengis.net/gml" xmlns:geo="http://maps.yandex.ru/geocoder/1.x">
<GeoObjectCollection>
 <gml:featureMember><GeoObject>
  <gml:metaDataProperty><geo:GeocoderMetaData><geo:kind>house</geo:kind><geo:text>Россия, Ярославль, улица Кирова, 1</geo:text></geo:GeocoderMetaData></gml:metaDataProperty>
  <gml:Point><gml:pos>39.893787 57.626569</gml:pos></gml:Point></GeoObject></gml:featureMember>
 <gml:featureMember><GeoObject>
  <gml:metaDataProperty><geo:GeocoderMetaData><geo:kind>locality</geo:kind><geo:text>Одно число</geo:text></geo:GeocoderMetaData></gml:metaDataProperty>
  <gml:Point><gml:pos>39.9</gml:pos></gml:Point></GeoObject></gml:featureMember>
 <gml:featureMember><GeoObject>
  <gml:metaDataProperty><geo:GeocoderMetaData><geo:kind>street</geo:kind><geo:text>Без точки</geo:text></geo:GeocoderMetaData></gml:metaDataProperty>
 </GeoObject></gml:featureMember>
</GeoObjectCollection></ymaps>
"""


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def tile_colour(x, y):
    return (40, 140, 220) if (x + y) % 2 == 0 else (230, 120, 40)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def send(self, code, body, kind="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with LOCK:
            with open(ARGS.log, "a", encoding="utf-8") as f:
                f.write(self.path + "\t" + self.headers.get("User-Agent", "") + "\n")
        url = urllib.parse.urlsplit(self.path)
        parts = [p for p in url.path.split("/") if p]
        query = {k.lower(): v for k, v in urllib.parse.parse_qsl(url.query, keep_blank_values=True)}
        if parts[:1] == ["tiles"] and len(parts) == 5:
            mode = parts[1]
            try:
                x, y = int(parts[3]), int(parts[4].split(".")[0])
            except ValueError:
                return self.send(400, b"")
            if mode == "slow":
                time.sleep(ARGS.delay)
            if mode in ("404", "500"):
                return self.send(int(mode), b"no tile")
            if mode == "empty":
                return self.send(200, b"", "image/png")
            body = png(256, 256, tile_colour(x, y))
            if mode == "trunc":
                body = body[: len(body) // 2]
            if mode == "jpeg":
                return self.send(200, JPEG, "image/jpeg")
            return self.send(200, body, "image/png")
        if parts[:1] == ["wms"]:
            if query.get("request", "").lower() == "getcapabilities":
                return self.send(200, CAPABILITIES.encode("utf-8"), "text/xml")
            if query.get("request") == "GetMap":
                wanted = "XML" if query.get("version", "1.3.0") >= "1.3" else "application/vnd.ogc.se_xml"
                if query.get("exceptions", wanted) != wanted:
                    report = ('<ServiceExceptionReport version="1.3.0"><ServiceException code="InvalidFormat">'
                              "Invalid format %s for the EXCEPTIONS parameter.</ServiceException></ServiceExceptionReport>"
                              % query["exceptions"])
                    return self.send(200, report.encode("utf-8"), "text/xml")
                w = min(int(query.get("width", "256") or 256), 2048)
                h = min(int(query.get("height", "256") or 256), 2048)
                return self.send(200, png(w, h, (60, 200, 90)), "image/png")
            return self.send(400, b"<ServiceExceptionReport/>", "text/xml")
        if parts[:1] == ["exception"]:
            return self.send(200, b"<ServiceExceptionReport/>", "text/xml")
        if parts[:1] == ["broken"]:
            return self.send(200, b"<not xml", "text/xml")
        if url.path == "/maps/api/geocode/xml":
            return self.send(200, GEOCODE_0.encode("utf-8"), "text/xml")
        if url.path == "/1.x/":
            return self.send(200, GEOCODE_1.encode("utf-8"), "text/xml")
        if parts[:1] == ["silent"]:
            time.sleep(ARGS.delay)
            return self.send(200, b"", "text/xml")
        self.send(404, b"")


def main():
    global ARGS, LOCK
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--log", default="/dev/null")
    p.add_argument("--delay", type=float, default=3.0)
    ARGS = p.parse_args()
    LOCK = threading.Lock()
    # A view asks for a screenful of tiles at once: the default backlog of five refuses the rest
    # while a loaded machine is slow to accept them.
    http.server.ThreadingHTTPServer.request_queue_size = 128
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", ARGS.port), Handler)
    srv.daemon_threads = True
    print("PORT %d" % srv.server_address[1], flush=True)
    try:
        srv.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
