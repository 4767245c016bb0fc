# W(N) written for this runtime: N 16x16 sprites moving by their speed and
# turning round at the room's edges. N is the last number on the command
# line. After a warm-up the mean time of the measured frames is printed as
# "ms_per_frame <value>".
extends Node2D

const WIDTH = 1024
const HEIGHT = 768
const SIDE = 16
const WARMUP = 60
const MEASURED = 600

var sprites = []
var dxs = []
var dys = []
var frame = 0
var started = 0


func _ready():
	Engine.target_fps = 0
	var n = 1000
	for a in OS.get_cmdline_args():
		if a.is_valid_integer():
			n = int(a)
	var image = Image.new()
	image.create(SIDE, SIDE, false, Image.FORMAT_RGBA8)
	image.fill(Color(1, 1, 1, 1))
	var texture = ImageTexture.new()
	texture.create_from_image(image, 0)
	for i in range(n):
		# The same scatter and speeds as the runner's workload.
		var id = 100001 + i
		var s = Sprite.new()
		s.texture = texture
		s.centered = false
		s.position = Vector2((i * 7919) % (WIDTH - SIDE), (i * 104729) % (HEIGHT - SIDE))
		add_child(s)
		sprites.append(s)
		dxs.append(1 + id % 3)
		dys.append(1 + id % 2)


func _process(_delta):
	for i in range(sprites.size()):
		var s = sprites[i]
		var p = s.position + Vector2(dxs[i], dys[i])
		s.position = p
		if p.x < 0 or p.x > WIDTH:
			dxs[i] = -dxs[i]
		if p.y < 0 or p.y > HEIGHT:
			dys[i] = -dys[i]
	frame += 1
	if frame == WARMUP:
		started = OS.get_ticks_usec()
	if frame == WARMUP + MEASURED:
		print("ms_per_frame %.4f" % ((OS.get_ticks_usec() - started) / 1000.0 / MEASURED))
		get_tree().quit()
