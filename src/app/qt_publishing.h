// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <memory>

#include "publish/mqtt_publishing.h"

struct Station;

// The station's publishing as Publish.Set in its program folder asks: started with the station,
// its state copied into the status line's text once a second, the retained status following the
// port and model the operator picks. Settings that cannot be used are said once in a box and on
// the status line; reconnects are never said in a box.
class QtPublishing {
 public:
  explicit QtPublishing(Station& station);
  // Gives the broker two seconds for what is queued and says offline.
  ~QtPublishing();

 private:
  Station& station_;
  std::unique_ptr<Publishing> publishing_;
  QTimer status_timer_;
};
