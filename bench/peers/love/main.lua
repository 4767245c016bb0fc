-- W(N) written for this runtime: N 16x16 sprites moving by their speed and
-- turning round at the room's edges, in a 1024x768 window. The first
-- argument is N; a second one, "logic", runs the updates alone, without a
-- window, and times only them. After a warm-up the mean time of the
-- measured frames (update, draw and present; or the update alone) is printed
-- as "ms_per_frame <value>".
local width, height, side = 1024, 768, 16
local warmup, measured = 60, 600
local n = tonumber(arg[2]) or 1000
local logicOnly = arg[#arg] == "logic"
local xs, ys, dxs, dys = {}, {}, {}, {}
local image

local function setup()
  if love.graphics then
    local data = love.image.newImageData(side, side)
    data:mapPixel(function() return 1, 1, 1, 1 end)
    image = love.graphics.newImage(data)
  end
  for i = 0, n - 1 do
    -- The same scatter and speeds as the runner's workload.
    local id = 100001 + i
    xs[i + 1] = (i * 7919) % (width - side)
    ys[i + 1] = (i * 104729) % (height - side)
    dxs[i + 1] = 1 + id % 3
    dys[i + 1] = 1 + id % 2
  end
end

local function update()
  for i = 1, n do
    local x, y = xs[i] + dxs[i], ys[i] + dys[i]
    xs[i], ys[i] = x, y
    if x < 0 or x > width then dxs[i] = -dxs[i] end
    if y < 0 or y > height then dys[i] = -dys[i] end
  end
end

local function draw()
  love.graphics.origin()
  love.graphics.clear(0, 0, 0)
  for i = 1, n do love.graphics.draw(image, xs[i], ys[i]) end
  love.graphics.present()
end

-- The runtime's own loop without its one-millisecond sleep per frame.
function love.run()
  setup()
  local getTime = love.timer.getTime
  local spent, started = 0, 0
  return function()
    for frame = 1, warmup + measured do
      if love.event then
        love.event.pump()
        for name in love.event.poll() do
          if name == "quit" then return 0 end
        end
      end
      if frame == warmup + 1 then started = getTime() end
      local before = getTime()
      update()
      spent = spent + (frame > warmup and getTime() - before or 0)
      if not logicOnly then draw() end
    end
    local total = logicOnly and spent or getTime() - started
    print(string.format("ms_per_frame %.4f", total * 1000 / measured))
    return 0
  end
end
