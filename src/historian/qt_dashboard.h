// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractHttpServer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "historian/fleet_board.h"
#include "historian/pg_connection.h"

class QWebSocket;

// The read-only dashboard: "/" the page, "/api/stations" the board as JSON, "/api/readings" a
// channel's trend from the database, "/live" a WebSocket that is sent every station that changed,
// twice a second. Any method but GET and HEAD is refused with 405: nothing here changes anything,
// and nothing reaches a station.
class QtDashboard : public QAbstractHttpServer {
  Q_OBJECT

 public:
  QtDashboard(FleetBoard& board, std::string conninfo);
  ~QtDashboard() override;

  // Listens on `address`:`port`; the reason in `failure` when it cannot.
  bool Listen(const std::string& address, int port, std::string& failure);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  void TakeSockets();
  void Push();
  QByteArray Readings(const QHttpServerRequest& request, int& status);

  FleetBoard& board_;
  std::string conninfo_;
  PgConnection db_;
  std::vector<std::unique_ptr<QWebSocket>> sockets_;
  uint64_t pushed_ = 0;
  QTimer push_timer_;
};
