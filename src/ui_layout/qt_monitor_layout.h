#pragma once

class Frm_Channel_Monitor;

// The Channel Monitor's resize pass: places every control, sets the fixed captions and colours,
// and draws the frames and the plain lamps of every panel.
void LayoutChannelMonitor(Frm_Channel_Monitor& form);
