// A JACK client that checks the standalone program as a JACK user sees it: it joins the server
// before the program starts, so that it hears of every xrun from the program's first block on;
// waits for the program's client; checks its ports; plays a known signal into its inputs and
// records its outputs; and reports whether the audio came back unchanged.
//
//   quillmoor_jackprobe CLIENT SECONDS READY_FILE
//
// READY_FILE is created once the probe is active. Exit codes: 0 every check held, 1 a check
// failed, 2 usage error, 3 no JACK server.

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kChannels = 2;
constexpr float kLevel = 0.3f;

/** The probe's signal: a different white noise on each channel, the same for a given frame. */
float signalAt (int channel, long long frame)
{
    auto x = (unsigned long long) frame * 2862933555777941757ull + (unsigned long long) (channel + 1) * 3037000493ull;
    x ^= x >> 29;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 32;
    return kLevel * ((float) (x & 0xffffff) / (float) 0xffffff * 2.0f - 1.0f);
}

struct Probe
{
    jack_client_t* client = nullptr;
    jack_port_t* outs[kChannels] {};
    jack_port_t* ins[kChannels] {};
    std::atomic<int> xruns { 0 };
    std::atomic<bool> playing { false };
    std::atomic<long long> frame { 0 };
    std::vector<float> recorded[kChannels];
    long long capacity = 0;

    static int process (jack_nframes_t n, void* arg)
    {
        auto& p = *static_cast<Probe*> (arg);
        const auto start = p.frame.load();

        for (int c = 0; c < kChannels; ++c)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (p.outs[c], n));
            const auto* in = static_cast<const float*> (jack_port_get_buffer (p.ins[c], n));

            for (jack_nframes_t i = 0; i < n; ++i)
            {
                const auto f = start + (long long) i;
                out[i] = p.playing.load() ? signalAt (c, f) : 0.0f;
                if (p.playing.load() && f < p.capacity)
                    p.recorded[c][(size_t) f] = in[i];
            }
        }

        if (p.playing.load())
            p.frame.store (start + (long long) n);
        return 0;
    }

    static int xrun (void* arg)
    {
        ++static_cast<Probe*> (arg)->xruns;
        return 0;
    }
};

std::vector<std::string> portsOf (jack_client_t* client, const std::string& owner, unsigned long flags)
{
    std::vector<std::string> names;
    const auto pattern = "^" + owner + ":";
    if (const char** ports = jack_get_ports (client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (int i = 0; ports[i] != nullptr; ++i)
            names.emplace_back (ports[i]);
        jack_free (ports);
    }
    std::sort (names.begin(), names.end());
    return names;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s CLIENT SECONDS READY_FILE\n", argv[0]);
        return 2;
    }

    const std::string owner = argv[1];
    const auto seconds = std::atof (argv[2]);
    Probe probe;

    jack_status_t status {};
    probe.client = jack_client_open ("quillmoor-probe", JackNoStartServer, &status);
    if (probe.client == nullptr)
    {
        std::fprintf (stderr, "probe: no JACK server (status 0x%x)\n", (unsigned) status);
        return 3;
    }

    const auto rate = (double) jack_get_sample_rate (probe.client);
    const auto period = (int) jack_get_buffer_size (probe.client);
    probe.capacity = (long long) (rate * seconds);
    for (auto& channel : probe.recorded)
        channel.assign ((size_t) probe.capacity, 0.0f);

    for (int c = 0; c < kChannels; ++c)
    {
        probe.outs[c] = jack_port_register (probe.client, ("out_" + std::to_string (c + 1)).c_str(),
                                            JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe.ins[c] = jack_port_register (probe.client, ("in_" + std::to_string (c + 1)).c_str(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback (probe.client, Probe::process, &probe);
    jack_set_xrun_callback (probe.client, Probe::xrun, &probe);

    if (jack_activate (probe.client) != 0)
    {
        std::fprintf (stderr, "probe: cannot activate\n");
        return 1;
    }
    if (auto* ready = std::fopen (argv[3], "w"))
        std::fclose (ready);
    std::printf ("probe: server at %.0f Hz, period %d\n", rate, period);

    // The program's client, with its ports.
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    std::vector<std::string> inputs, outputs;
    while (std::chrono::steady_clock::now() < waitUntil)
    {
        inputs = portsOf (probe.client, owner, JackPortIsInput);
        outputs = portsOf (probe.client, owner, JackPortIsOutput);
        if (inputs.size() >= kChannels && outputs.size() >= kChannels)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    bool ok = true;
    std::printf ("probe: %s has %zu inputs and %zu outputs\n", owner.c_str(), inputs.size(), outputs.size());
    if (inputs.size() != kChannels || outputs.size() != kChannels)
    {
        std::fprintf (stderr, "probe: expected two inputs and two outputs of %s\n", owner.c_str());
        jack_client_close (probe.client);
        return 1;
    }

    for (int c = 0; c < kChannels; ++c)
    {
        jack_connect (probe.client, jack_port_name (probe.outs[c]), inputs[(size_t) c].c_str());
        jack_connect (probe.client, outputs[(size_t) c].c_str(), jack_port_name (probe.ins[c]));
    }

    // Let the connections settle, then play and record.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    probe.playing.store (true);
    while (probe.frame.load() < probe.capacity)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    probe.playing.store (false);
    const auto xruns = probe.xruns.load();
    jack_deactivate (probe.client);
    jack_client_close (probe.client);

    // The loop through the program is a cycle in the graph, which the server breaks with a delay
    // of whole periods: find it, then compare the second half of the recording.
    const auto from = probe.capacity / 2;
    const auto to = probe.capacity - 1;
    int bestDelay = -1;
    float bestError = 1.0e9f;
    for (int delay = 0; delay <= 8 * period; ++delay)
    {
        float error = 0.0f;
        for (int c = 0; c < kChannels; ++c)
            for (auto f = from; f < to; ++f)
                error = std::max (error, std::abs (probe.recorded[c][(size_t) f] - signalAt (c, f - delay)));
        if (error < bestError)
        {
            bestError = error;
            bestDelay = delay;
        }
        if (error < 1.0e-6f)
            break;
    }

    std::printf ("probe: delay %d samples, largest difference %.3g, xruns %d\n", bestDelay, (double) bestError, xruns);
    if (bestError > 1.0e-5f)
    {
        std::fprintf (stderr, "probe: the audio did not come back unchanged\n");
        ok = false;
    }
    if (xruns != 0)
    {
        std::fprintf (stderr, "probe: %d xruns\n", xruns);
        ok = false;
    }
    return ok ? 0 : 1;
}
