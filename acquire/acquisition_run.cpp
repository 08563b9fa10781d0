// AcquisitionRun: the readings table and the chart screen in turn, for the
// whole of one acquisition run.
#include "acquire/acquisition.h"
#include "acquire/graph_screen.h"
#include "acquire/readings_table.h"

void AcquisitionRun() {
  acquire::BeginAcquisition();
  int16_t screen = ReadingsTable();
  while (screen == 2) {
    if (GraphScreen() != 1) break;
    screen = ReadingsTable();
  }
  acquire::EndAcquisition();
}
