// SPDX-License-Identifier: MIT
#include "historian/qt_dashboard.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include "historian/dashboard_page.h"
#include "historian/local_clock.h"
#include "historian/message_time.h"
#include "historian/pg_readback.h"
#include "station/calendar.h"

namespace {

using Status = QHttpServerResponder::StatusCode;

// A week of rollups is the longest range a trend asks for; a query past a year is refused.
constexpr int64_t kLongestRange = 366 * 86400;

// The text is not escaped, so callers pass fixed wording without quotes or backslashes.
QByteArray ErrorJson(const std::string& text) {
  return QByteArray::fromStdString("{\"error\":\"" + text + "\"}");
}

}  // namespace

QtDashboard::QtDashboard(FleetBoard& board, std::string conninfo)
    : board_(board), conninfo_(std::move(conninfo)) {
  connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &QtDashboard::TakeSockets);
  connect(&push_timer_, &QTimer::timeout, this, &QtDashboard::Push);
  // Changes are gathered for half a second, so a burst of them reaches the browsers as one
  // message.
  push_timer_.start(500);
}

QtDashboard::~QtDashboard() = default;

bool QtDashboard::Listen(const std::string& address, int port, std::string& failure) {
  QHostAddress host;
  if (!host.setAddress(QString::fromStdString(address))) {
    failure = "--http: \"" + address + "\" is no IP address";
    return false;
  }
  // listen returns the port it bound, and 0 when it could not.
  if (listen(host, static_cast<quint16>(port)) == 0) {
    failure = "--http: nothing can listen on " + address + ":" + std::to_string(port) +
              " (taken, or not this machine's address)";
    return false;
  }
  return true;
}

void QtDashboard::TakeSockets() {
  // Several connections may be waiting by the time the signal is handled, so the queue is emptied
  // each time.
  while (hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
    if (!socket) continue;
    // A page of another site must not read the fleet through the visitor's browser: a browser's
    // WebSocket knows no same-origin rule, so the origin is checked here.
    const QUrl origin(socket->origin());
    const QUrl target = socket->requestUrl();
    if (!socket->origin().isEmpty() &&
        (origin.host() != target.host() || origin.port(80) != target.port(80))) {
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "another site's page");
      continue;
    }
    // Whatever a browser sends here is ignored: the dashboard only tells.
    socket->sendTextMessage(QString::fromStdString(board_.Json(0, UtcNowMs())));
    // The plain pointer only identifies the socket when it disconnects; `sockets_` owns it.
    QWebSocket* raw = socket.get();
    connect(raw, &QWebSocket::disconnected, this, [this, raw] {
      std::erase_if(sockets_, [raw](const auto& s) { return s.get() == raw; });
    });
    sockets_.push_back(std::move(socket));
  }
}

void QtDashboard::Push() {
  // The version is read before the update is built. A change arriving between the two is then sent
  // once more at the next push instead of being missed.
  const uint64_t version = board_.Version();
  if (version == pushed_) return;
  const QString update = QString::fromStdString(board_.Json(pushed_, UtcNowMs()));
  pushed_ = version;
  // One update serves all sockets, because each was given the full board when it joined and
  // `pushed_` is shared by them.
  for (const auto& socket : sockets_) socket->sendTextMessage(update);
}

// The body is returned and the HTTP status goes out through `status`: 400 for a bad query, 503
// when the database fails, 200 otherwise.
QByteArray QtDashboard::Readings(const QHttpServerRequest& request, int& status) {
  const QUrlQuery query = request.query();
  auto item = [&](const char* key) {
    return query.queryItemValue(key, QUrl::FullyDecoded).toStdString();
  };
  const std::string station = item("station");
  bool channel_ok = false;
  const int channel = QString::fromStdString(item("channel")).toInt(&channel_ok);
  std::string refusal;
  // A time without an offset is taken as UTC here, whereas the writer reads a station's such times
  // through its `local` setting.
  const LocalToUtc utc_only = [](const LocalTime& t) { return std::vector{CalendarSeconds(t)}; };
  const auto from = ReadMessageTime(item("from"), utc_only, refusal);
  const auto to = ReadMessageTime(item("to"), utc_only, refusal);
  status = 400;
  // A NUL would end the station's name where the database reads it: another station's data.
  if (station.empty() || station.find('\0') != std::string::npos || !channel_ok || channel < 1 ||
      channel > 8 || !from || !to) {
    return ErrorJson(
        "give station=ID&channel=1..8&from=TIME&to=TIME, times in ISO 8601 (UTC without an "
        "offset)");
  }
  // Equal times pass and ask for a single second. The longest range allowed is 366 * 86400 =
  // 31622400 seconds.
  if (from->utc > to->utc || to->utc - from->utc > kLongestRange) {
    return ErrorJson("from must be before to, at most a year apart");
  }
  std::string failure;
  // The connection is opened by the first request that needs it and then kept. The detailed reason
  // in `failure` is not passed on to the browser.
  if (!db_.IsOpen() && !db_.Open(conninfo_, failure)) {
    status = 503;
    return ErrorJson("the database cannot be reached");
  }
  try {
    status = 200;
    return QByteArray::fromStdString(ReadingsJson(db_, station, channel, from->utc, to->utc));
  } catch (const PgFailure&) {
    // Any failure drops the connection, so the next request starts with a fresh one.
    db_.Close();
    status = 503;
    return ErrorJson("the database did not answer");
  }
}

bool QtDashboard::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  // A WebSocket upgrade claimed without an answer: the server then hands the connection over to
  // newWebSocketConnection.
  if (request.url().path() == "/live" && !request.value("upgrade").isEmpty()) return true;
  QHttpServerResponder responder = makeResponder(request, socket);
  const auto method = request.method();
  const bool head = method == QHttpServerRequest::Method::Head;
  auto reply = [&](const QByteArray& body, const QByteArray& type, int status) {
    responder.writeStatusLine(static_cast<Status>(status));
    responder.writeHeader("Content-Type", type);
    // The length is that of the full body even for HEAD, whose headers should match those of the
    // GET.
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Content-Security-Policy",
                          "default-src 'self'; script-src 'unsafe-inline'; style-src "
                          "'unsafe-inline'; connect-src 'self' ws: wss:");
    // HTTP requires a 405 answer to name the methods that are allowed.
    if (status == 405) responder.writeHeader("Allow", "GET, HEAD");
    // An empty body still ends the headers; HEAD gets them alone.
    responder.writeBody(head ? QByteArray() : body);
  };
  if (method != QHttpServerRequest::Method::Get && !head) {
    reply(ErrorJson("the dashboard is read-only: GET and HEAD only"), "application/json", 405);
    return true;
  }
  const QString path = request.url().path();
  if (path == "/") {
    reply(QByteArray(kDashboardPage), "text/html; charset=utf-8", 200);
  } else if (path == "/api/stations") {
    reply(QByteArray::fromStdString(board_.Json(0, UtcNowMs())), "application/json", 200);
  } else if (path == "/api/readings") {
    int status = 200;
    // The body is fetched in a statement of its own because Readings also sets `status`. Within a
    // single call to `reply`, the old status could be read first.
    const QByteArray body = Readings(request, status);
    reply(body, "application/json", status);
  } else {
    reply(ErrorJson("no such page"), "application/json", 404);
  }
  return true;
}

// Qt calls this when handleRequest returns false.
void QtDashboard::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(Status::NotFound);
}
