#pragma once

class Frm_Main;

// Places the main window's controls for its inner width and frames the button and text boxes.
void LayoutMainWindow(Frm_Main& form);
