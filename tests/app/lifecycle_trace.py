# Loaded by gdb (lifecycle_order.py runs it): records, in call order, every
# call the program's life cycle (runner/app/lifecycle.cpp) makes to one of the
# subsystems' steps below, one name a line, into the file named by the
# LIFECYCLE_TRACE environment variable. Calls of the same routines from
# anywhere else are not recorded.
import os

import gdb

STEPS = """
platform::InstallTerminateHandler Memory_StartUp MoveAtNamedFiles StartupTimes_Begin GetExePath CommandLine_Parse
Timing_SetSleepMargin platform::UseHeadlessDisplay platform::DrainQuit Draw_RegisterBuiltinTextures Timing_Init
TempDirectory_Init Draw_Init Code_Constant_Init Particle_Init Audio_SetDisabled LegacySound_StartInit Variable_BuiltIn_Init HighscoreTable::Clear
ResetPendingLists ProcessMessages PackageLoader_Load PackageLoader_ReadHeader InitGameFunctions InitMathFunctions
InitGraphicFunctions InitActionFunctions CommandLine_Parameters File_SetParameters Function_File_Init
InitResourceFunctions Function_Interaction_Init InitD3DFunctions InitParticleFunctions InitMiscFunctions
InitDSFunctions InitSoundFunctions InitPhysicsFunctions Function_Gamepad_Init Buffers_RegisterGroup InitNetworkFunctions
Shaders_RegisterGroup Services_RegisterStorefront InitPushFunctions Services_RegisterGroup InitWin8Functions
SavePrePend_Cached GetSavePrePend files::SetFolders HighscoreTable::Load AchievementCache_Load Window_SetCaption Window_Create
Runner_InitGraphics platform::SetDialogsHeadless IO_Init Runner_ShowSplash Start_Frame Particle_CreateTextures
Debug_Settings Debug_InitRemoteInterface VM_Init JS_RegisterHelperRoutines CRand_Seed PackageLoader_LoadGameData
Variable_Global_InitFlags PackageLoader_PrepareGame HookAudit_Report Run_Start platform::RaiseGameWindow MainLoopTick
StartupTimes_FirstFrameDone EndGame IO_End LegacySound_Quit Profiler::Stop Runner_PostQuit Debug_Shutdown
Dialogs_Shutdown Net_Shutdown HighscoreTable::Save Shaders_FreeAll DebugOverlay_DumpFPS Draw_ResetGame GR_Texture_FreeAll
Runner_ShutdownGraphics Window_Destroy Runner_TakeGameRequest Error_ClearAborting SavePrePend_Set App_ResetGame
Shell_ResetGame Files_ResetGame Core_ResetGame Services_ResetGame Physics_ResetGame World_ResetGame Data_ResetGame
Gfx_ResetGame Net_ResetGame Audio_ResetGame VM_ResetGame Runner_EndFirstRun platform::Shutdown
""".split()

out = open(os.environ["LIFECYCLE_TRACE"], "w")


def SourceOf(frame):
    function = frame.function()
    return function.symtab.filename if function and function.symtab else ""


def CalledFromLifecycle():
    # The caller is the first frame above the step's own that is not code of
    # a library header inlined into it (a string's destructor, say).
    caller = gdb.newest_frame().older()
    while caller and caller.type() == gdb.INLINE_FRAME and "runner/" not in SourceOf(caller):
        caller = caller.older()
    return caller is not None and SourceOf(caller).endswith("runner/app/lifecycle.cpp")


class Step(gdb.Breakpoint):
    def __init__(self, name):
        super().__init__(name, internal=True)
        self.name = name

    def stop(self):
        # A routine whose code the compiler laid out in more than one range
        # gets a location in each: a call is counted at the first.
        first = min(location.address for location in self.locations)
        if gdb.newest_frame().pc() == first and CalledFromLifecycle():
            out.write(self.name + "\n")
        return False


gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("set print thread-events off")
gdb.execute("set print inferior-events off")
gdb.execute("start")  # the program's libraries are loaded: every name resolves
for name in STEPS:
    try:
        Step(name)
    except gdb.error:
        out.write("no such routine: " + name + "\n")
gdb.execute("continue")
out.close()
