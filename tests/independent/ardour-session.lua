-- Loads the LV2 build into a track of a fresh session of a real DAW and rolls the transport, so
-- the plug-in is instantiated, activated and run by a host that shares no code with ours.
-- Arguments arrive through the environment: SORREL_SESSION_DIR.
AudioEngine:set_backend("None (Dummy)", "", "")
local dir = os.getenv("SORREL_SESSION_DIR")
local s = create_session(dir, "sorrel", 48000)
assert(s, "could not create a session")

local tracks = s:new_audio_track(2, 2, nil, 1, "eq", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
local plugin = ARDOUR.LuaAPI.new_plugin(s, "Sorrel EQ", ARDOUR.PluginType.LV2, "")
assert(not plugin:isnil(), "the host could not instantiate Sorrel EQ")
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the host could not insert Sorrel EQ")

s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1000000)
assert(s:transport_rolling(), "the transport did not roll")
print("sorrel: LV2 instantiated and processed, latency " .. plugin:signal_latency())
close_session()
