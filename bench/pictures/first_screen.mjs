// The bytes Chromium takes in for the first screen of each page at 390 px wide, as a phone
// (device pixel ratios 1.75, Lighthouse's, and 3): every response of the load, by its length on
// the wire, until the network has been idle for half a second.
//   node first_screen.mjs BASE_URL PATH...
import { launchChromium } from '../../tests/e2e/browser/harness.mjs';

const [base, ...paths] = process.argv.slice(2);
const browser = await launchChromium();
try {
  for (const deviceScaleFactor of [1.75, 3]) {
    for (const pathname of paths) {
      const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor, isMobile: true });
      try {
        const page = await context.newPage();
        const cdp = await context.newCDPSession(page);
        await cdp.send('Network.enable');
        let bytes = 0;
        const pictures = [];
        cdp.on('Network.responseReceived', (e) => {
          if (e.response.mimeType.startsWith('image/')) pictures.push(new URL(e.response.url).pathname);
        });
        cdp.on('Network.loadingFinished', (e) => {
          bytes += e.encodedDataLength;
        });
        await page.goto(base + pathname, { waitUntil: 'networkidle' });
        console.log(`first screen of ${pathname} at 390 px, DPR ${deviceScaleFactor}: ${bytes} bytes (pictures: ${pictures.join(' ') || 'none'})`);
      } finally {
        await context.close();
      }
    }
  }
} finally {
  await browser.close();
}
