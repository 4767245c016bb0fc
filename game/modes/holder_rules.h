// The host's rules of the two holder games on the rule handler (self = the
// obj_game_type_handler instance): choosing who holds the turkey or the
// bauble, the turkey's turn, and the bauble's countdown, pass, drop and
// explosion. The handler's Step calls them in its stages.
#pragma once

namespace game::holder_rules {

// Host, while a holder is to be chosen: a random player other than the last
// one for the turkey; the forced or nearest player for the bauble.
void ChooseTurkeyHolder();
void ChooseBaubleCarrier();

// Host, while the turkey's turn runs: a holder alive at the end of the turn
// scores a win; a dead or departed holder ends the turn at once.
void TurkeyTurn();

// Every copy while the bauble is carried: the countdown and the carrier's
// pips; on the host also the pass, the drop and the explosion.
void BaubleRules();

}  // namespace game::holder_rules
