-- The window of the workload: 1024x768, no vertical sync, so that a frame
-- takes what its work takes. With "logic" after N on the command line there
-- is no window and no drawing: only the update runs.
function love.conf(t)
  t.window.title = "W(N)"
  t.window.width = 1024
  t.window.height = 768
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  if arg[#arg] == "logic" then
    t.window = nil
    t.modules.window = false
    t.modules.graphics = false
  end
end
