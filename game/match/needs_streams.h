// Stages of the map controller's step that the player streams fill in: the
// host's per-step packets, the local player's report and the leave stage.
#pragma once

namespace game::match {

void HostStepPackets();
void LocalPlayerStage();
// Shows the leave dialogs and carries out a map change or a tear-down; true
// when the controller has been destroyed.
bool LeaveStage();

}  // namespace game::match
