// The scripts and event handlers of this folder, in script-table order, and
// their declarations. Other folders include this header to call the scripts.
#pragma once

#include "game/common/game.h"

// SCRIPT(<name>) is ksc_Script_<name>; EVENT(<object>_<event>_<number>) is
// ksc_Object_<object>_<event>_<number>.
#define NET_CORE_SCRIPTS(SCRIPT)                          \
  /* packet headers and the send path */                  \
  SCRIPT(Standard_Header)                                 \
  SCRIPT(Standard_Header_Local)                           \
  SCRIPT(Standard_Header_Without_ID_Local)                \
  SCRIPT(Standard_Client_Header)                          \
  SCRIPT(Standard_Client_Header_Local)                    \
  SCRIPT(Standard_Client_Header_Without_ID)               \
  SCRIPT(buffer_generate)                                 \
  SCRIPT(buffer_generate_local)                           \
  SCRIPT(To_Array)                                        \
  SCRIPT(udp_send)                                        \
  /* the generic senders of (value, buffer type) pairs */ \
  SCRIPT(Send_Message_To_Client)                          \
  SCRIPT(Send_Message_To_All_Clients)                     \
  SCRIPT(Send_Message_To_All_Clients_Except_This_One)     \
  SCRIPT(Send_Message_To_Host)                            \
  /* packet numbers and reliable ids */                   \
  SCRIPT(Packet_Number_Create_List)                       \
  SCRIPT(Packet_Number_Destroy_List)                      \
  SCRIPT(Packet_Number_Create)                            \
  SCRIPT(Packet_Number_Reset)                             \
  SCRIPT(Packet_Number_Check)                             \
  SCRIPT(Important_Message_ID_Client_Side_Setup)          \
  SCRIPT(Important_Message_ID_Client_Side)                \
  SCRIPT(Important_Message_ID_From_Client_Side_Confirm)   \
  /* reliable messages */                                 \
  SCRIPT(Important_Init)                                  \
  SCRIPT(Important_Destroy)                               \
  SCRIPT(Important_Message_Create)                        \
  SCRIPT(Important_Message_Create_To_All)                 \
  SCRIPT(Important_Message_Create_To_All_Except)          \
  SCRIPT(Important_Message_Create_Client_Side)            \
  SCRIPT(Important_Check_Existing)                        \
  SCRIPT(Important_Message_Resend)                        \
  SCRIPT(Important_Message_Resend_Client_Side)            \
  SCRIPT(Important_Message_Remove)                        \
  SCRIPT(Important_Client_Received)                       \
  SCRIPT(Important_Server_Received)                       \
  SCRIPT(Important_Lookup)                                \
  /* teardown */                                          \
  SCRIPT(Game_End)                                        \
  /* master server */                                     \
  SCRIPT(Server_Keep_Alive_Init)                          \
  SCRIPT(Server_Keep_Alive)                               \
  SCRIPT(Disable_Server)                                  \
  SCRIPT(Master_Server_Setup_Beats)                       \
  SCRIPT(Master_Server_Send_Beat)                         \
  SCRIPT(Master_Server_Handle_Beats_HTTP)                 \
  SCRIPT(HTTP_Clean_Reply_Beginning)                      \
  SCRIPT(HTTP_Clean_Reply_Beginning2)                     \
  /* server list and browser pings */                     \
  SCRIPT(Server_Lists)                                    \
  SCRIPT(Server_Lists_Clear)                              \
  SCRIPT(Server_Lists_Destroy)                            \
  SCRIPT(Ping_Servers_Setup)                              \
  SCRIPT(Ping_Servers)                                    \
  SCRIPT(Web_Cast)                                        \
  /* LAN discovery */                                     \
  SCRIPT(Net_Cast)                                        \
  SCRIPT(Net_Get_Local_ip)                                \
  /* public-port probe */                                 \
  SCRIPT(Cluster_Send_Create)                             \
  SCRIPT(Cluster_Send)                                    \
  SCRIPT(Cluster_Send_Time_Adjust)                        \
  SCRIPT(Cluster_Receive)                                 \
  SCRIPT(Client_Update_Server_Port)                       \
  SCRIPT(Server_Update_Client_Port)                       \
  SCRIPT(Web_Send_UDP)                                    \
  /* punch-through */                                     \
  SCRIPT(Hole_Punch_Create)                               \
  SCRIPT(Hole_Punch_Clear)                                \
  SCRIPT(Hole_Punch_Destroy)                              \
  SCRIPT(Hole_Punch_Clear_Specific)                       \
  SCRIPT(Hole_Punch_Remove)                               \
  SCRIPT(Server_Find_Clients_HTTP)                        \
  SCRIPT(Hole_Punch_Server_Side)                          \
  SCRIPT(Hole_Punch_Client_Side)
// The list is empty, so handing it any macro yields no tokens, and the declaration pass over it
// below adds nothing. A row added here takes the same form as those above: EVENT(...) with no
// separator after it, and a backslash as the very last character of every line but the final one.
// Notes between rows have to be block comments, because lines are joined before comments are
// stripped and a double-slash note would swallow every row after it.
#define NET_CORE_EVENTS(EVENT)

namespace game {
// Passes each name in the list to GAME_DECLARE_SCRIPT, so the row SCRIPT(udp_send) becomes
// GAME_DECLARE_SCRIPT(udp_send). The rows have no semicolons between them, so the macro passed in
// must end its own declaration. The expansion has to stay inside namespace game, where
// reliable.cpp and send.cpp define their scripts. These declarations also let a script be called
// above its definition, as QueueForClient does with Important_Check_Existing. A script renamed in
// its source file must be renamed in the list too, or callers that include this header no longer
// find it.
NET_CORE_SCRIPTS(GAME_DECLARE_SCRIPT)
NET_CORE_EVENTS(GAME_DECLARE_EVENT)
}  // namespace game
